/*
 * Gives every library test a known process-wide state. SetUp drains asynchronous errors, lowers
 * both error flags, empties the pinned pool registry and both hosts' records, silences every
 * module, then installs host_a for the device module.
 */
#include "tests/support/frame_fixture.hpp"

#include "frame/async_errors.hpp"
#include "frame/callbacks.hpp"
#include "frame/pinned_pools.hpp"

namespace test_support {
namespace {

constexpr module_id every_module[] = {
    module_id::device,           module_id::debris,          module_id::lighting,
    module_id::thermal,          module_id::color_transport, module_id::flow,
    module_id::parallel_erosion, module_id::mesh_rasterizer, module_id::arrakis,
    module_id::stamp_instancer,  module_id::cellular3d,      module_id::thermal_shaper,
};

void quiet_modules() {
  for (const module_id module : every_module) module_callbacks(module) = do_nothing_callbacks;
}

}  // namespace

void frame_fixture::SetUp() {
  runtime_test::SetUp();
  async_error_flag = false;
  suppress_next_async_errors = false;
  pinned_pool_registry.clear();
  quiet_modules();
  host_a::clear();
  host_b::clear();
  // Must come after quiet_modules, which also sets the device module to do-nothing callbacks.
  module_callbacks(module_id::device) = host_a::record();
}

void frame_fixture::TearDown() {
  EXPECT_TRUE(pinned_pool_registry.empty()) << "the test left a pinned pool registered";
  // Cleared even after a failed expectation, so one leaked pool fails only this test.
  pinned_pool_registry.clear();
  runtime_test::TearDown();
  quiet_modules();
  async_error_flag = false;
  suppress_next_async_errors = false;
}

sycl::queue library_queue(const sycl::device& device) {
  return sycl::queue(device, queue_async_handler{}, sycl::property::queue::in_order{});
}

}  // namespace test_support
