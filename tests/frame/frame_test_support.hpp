// Helpers of the device part's tests, beside the shared ones: the library's queues and device lists as a host
// sees them, and the type words that select each type code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/async_errors.hpp"
#include "frame/callbacks.hpp"
#include "frame/device_names.hpp"
#include "frame/device_record.hpp"
#include "frame/pinned_pools.hpp"
#include "frame/queues.hpp"
#include "hostsycl/testing.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/simulated_devices.hpp"

namespace frame_test {

using namespace test_support;

inline bool same_slots(const Callbacks& a, const Callbacks& b) {
  return a.progress == b.progress && a.cancel_requested == b.cancel_requested && a.info == b.info &&
         a.reserved3 == b.reserved3 && a.error == b.error && a.memory_budget_begin == b.memory_budget_begin &&
         a.memory_budget_end == b.memory_budget_end && a.reserved7 == b.reserved7;
}

// The library's queues, released through the export as the host releases them.
struct queue_closer {
  void operator()(PelorinQueue* queue) const { DestroySyclQueue(queue); }
};
using queue_handle = std::unique_ptr<PelorinQueue, queue_closer>;

inline queue_handle create_queue_for(const std::string& selector, const Callbacks& record) {
  return queue_handle(CreateSyclQueue(selector.c_str(), &record));
}

// The word that names each type code in a device specification, as the header lists them.
inline std::string type_word(std::int32_t code) {
  static const char* const words[] = {"Cpu", "CpuAccelerated", "GpuIntegrated", "GpuDiscrete", "Accelerator"};
  return code >= 1 && code <= 5 ? words[code - 1] : "<no word for this code>";
}

// The five-field text that names a record's device for CreateSyclQueue, led by the word of the record's type.
inline std::string selector_of(const DeviceRecord& record) {
  return type_word(record.type) + "/" + record.backend + "/" + record.vendor + "/" + record.name + "/" +
         record.property47;
}

// What GetDevices lists, copied out of the counted array (which is released at once).
inline std::vector<device_record> listed_devices() {
  DeviceRecord* records = nullptr;
  std::int32_t count = -1;
  GetDevices(&records, &count);
  std::vector<device_record> listed;
  if (records == nullptr) {
    ADD_FAILURE() << "GetDevices gave no array";
    return listed;
  }
  for (std::int32_t i = 0; i < count; ++i) listed.push_back(static_cast<const device_record&>(records[i]));
  FreeDevices(records);
  return listed;
}

inline std::vector<std::string> names_of(const std::vector<device_record>& records) {
  std::vector<std::string> names;
  for (const device_record& r : records) names.emplace_back(r.name);
  return names;
}

inline std::vector<std::string> vendors_of(const std::vector<device_record>& records) {
  std::vector<std::string> vendors;
  for (const device_record& r : records) vendors.emplace_back(r.vendor);
  return vendors;
}

}  // namespace frame_test
