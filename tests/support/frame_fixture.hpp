// What every test of the library above the runtime starts from: the device part's process-wide state in a known
// condition, and queues as the library opens them.
#pragma once

#include <sycl/sycl.hpp>

#include "tests/support/host_records.hpp"
#include "tests/support/runtime_fixture.hpp"

namespace test_support {

// Every test starts with no pending errors, both error flags down, no pinned pool, quiet modules and host_a as
// the device part's record; and must leave no error pending and no pool registered.
class frame_fixture : public runtime_test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A queue as the library opens one for a host: in order, its asynchronous errors reported to the device part's
// record.
sycl::queue library_queue(const sycl::device& device = host_device());

}  // namespace test_support
