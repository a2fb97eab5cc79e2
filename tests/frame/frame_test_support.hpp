// Helpers shared by the device part's tests: host callbacks that record what they receive, a fixture that puts
// every piece of process-wide state into a known condition, simulated device descriptions and type words.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
#include "tests/hostsycl/test_support.hpp"

namespace frame_test {

using hostsycl::testing::device_config;
using hostsycl::testing::hidden_host_device;
using hostsycl::testing::post_async_error;
using hostsycl::testing::simulated_device;
using hostsycl_test::host_device;

// A host's record: the slots are C function pointers, so what they receive goes to static storage. Several
// hosts (N) are needed to tell which record a text went to.
template <int N>
struct recorder {
  static inline std::vector<double> progress;
  static inline std::vector<std::string> info;
  static inline std::vector<std::string> error;
  static inline int cancel_queries = 0;
  static inline bool cancel_answer = false;
  static inline std::vector<std::size_t> opened;  // memory notices, received only through run_record()
  static inline std::vector<std::size_t> closed;

  static void clear() {
    progress.clear();
    info.clear();
    error.clear();
    cancel_queries = 0;
    cancel_answer = false;
    opened.clear();
    closed.clear();
  }

  static Callbacks record() {
    return {
        [](double percent) { progress.push_back(percent); },
        [] {
          ++cancel_queries;
          return cancel_answer;
        },
        [](const char* text) { info.emplace_back(text); },
        [] { ADD_FAILURE() << "reserved slot 3 called"; },
        [](const char* text) { error.emplace_back(text); },
        [](size_t) { ADD_FAILURE() << "memory notice from the device part"; },
        [](size_t) { ADD_FAILURE() << "memory notice from the device part"; },
        [] {
          ADD_FAILURE() << "reserved slot 7 called";
          return false;
        },
    };
  }

  // The record a host gives to an algorithm export: the run's memory notices are expected, and recorded.
  static Callbacks run_record() {
    Callbacks callbacks = record();
    callbacks.memory_budget_begin = [](size_t bytes) { opened.push_back(bytes); };
    callbacks.memory_budget_end = [](size_t bytes) { closed.push_back(bytes); };
    return callbacks;
  }
};

using host_a = recorder<0>;
using host_b = recorder<1>;

inline bool same_slots(const Callbacks& a, const Callbacks& b) {
  return a.progress == b.progress && a.cancel_requested == b.cancel_requested && a.info == b.info &&
         a.reserved3 == b.reserved3 && a.error == b.error && a.memory_budget_begin == b.memory_budget_begin &&
         a.memory_budget_end == b.memory_budget_end && a.reserved7 == b.reserved7;
}

constexpr module_id every_module[] = {
    module_id::device,          module_id::debris,         module_id::lighting,         module_id::thermal,
    module_id::color_transport, module_id::flow,           module_id::parallel_erosion, module_id::mesh_rasterizer,
    module_id::arrakis,         module_id::stamp_instancer, module_id::cellular3d,      module_id::thermal_shaper,
};

// Every test starts with no pending errors, both flags down, empty pools, quiet modules and host_a as the
// device part's record; and must leave no error pending and no pool registered.
class frame_fixture : public hostsycl_test::runtime_test {
 protected:
  void SetUp() override {
    runtime_test::SetUp();
    async_error_flag = false;
    suppress_next_async_errors = false;
    pinned_pool_registry.clear();
    for (const module_id module : every_module) module_callbacks(module) = do_nothing_callbacks;
    host_a::clear();
    host_b::clear();
    module_callbacks(module_id::device) = host_a::record();
  }

  void TearDown() override {
    EXPECT_TRUE(pinned_pool_registry.empty()) << "the test left a pinned pool registered";
    pinned_pool_registry.clear();
    runtime_test::TearDown();
    for (const module_id module : every_module) module_callbacks(module) = do_nothing_callbacks;
    async_error_flag = false;
    suppress_next_async_errors = false;
  }
};

inline std::exception_ptr sycl_error(const std::string& text) {
  return std::make_exception_ptr(sycl::exception(sycl::make_error_code(sycl::errc::runtime), text));
}

// A simulated device that passes every filter of the scan: 1 GiB, device allocations, a current driver and,
// on CUDA, a supported architecture.
inline device_config usable_config(const std::string& name, int backend = 0,
                                   sycl::info::device_type type = sycl::info::device_type::gpu) {
  device_config config;
  config.backend_id = backend;
  config.type = type;
  config.name = name;
  config.driver_version = backend == 0 ? "12040" : backend == 1 ? "60033231" : "1.0";
  config.architecture = "sm_86";
  config.properties = {{41, 0x40000000}, {47, 0x10de}};
  config.aspects = {9, 10};
  return config;
}

inline device_config with_vendor(device_config config, std::string vendor) {
  config.vendor = std::move(vendor);
  return config;
}

// The library's queues, released through the export as the host releases them.
struct queue_closer {
  void operator()(PelorinQueue* queue) const { DestroySyclQueue(queue); }
};
using queue_handle = std::unique_ptr<PelorinQueue, queue_closer>;

inline queue_handle create_queue_for(const std::string& selector, const Callbacks& record) {
  return queue_handle(CreateSyclQueue(selector.c_str(), &record));
}

// Words whose hash selects each type code. No word of up to five lowercase letters and digits hits any of the
// five hashes, so the search meets in the middle: four-character prefixes, sorted by hash, against every suffix
// of one to three characters (h(xy) = h(x) * 33^|y| + h0(y), and 33 is invertible modulo 2^32).
inline const std::map<std::int32_t, std::string>& type_words() {
  static const std::map<std::int32_t, std::string> words = [] {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint32_t base = alphabet.size();
    const std::pair<std::uint32_t, std::int32_t> targets[] = {
        {0x0b8a1051, 1}, {0x504a2f1e, 2}, {0x54c35c5c, 3}, {0x150d17a8, 4}, {0xcb60d22e, 5}};
    const auto spell = [&](std::uint32_t index, int length) {
      std::string text(length, ' ');
      for (int i = length - 1; i >= 0; --i, index /= base) text[i] = alphabet[index % base];
      return text;
    };
    // Hashes of the prefixes from the seed, and of the suffixes from zero.
    const auto hash_from = [](std::uint32_t seed, const std::string& text) {
      for (const char c : text) seed = seed * 33 + static_cast<std::uint32_t>(static_cast<signed char>(c));
      return seed;
    };
    constexpr int prefix_length = 4;
    const std::uint32_t prefix_count = base * base * base * base;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> prefixes(prefix_count);
    for (std::uint32_t i = 0; i < prefix_count; ++i) prefixes[i] = {hash_from(5385, spell(i, prefix_length)), i};
    std::sort(prefixes.begin(), prefixes.end());
    std::uint32_t inverse33 = 33;  // Newton's iteration doubles the correct low bits each step
    for (int i = 0; i < 5; ++i) inverse33 *= 2 - 33 * inverse33;
    std::map<std::int32_t, std::string> found;
    std::uint32_t inverse_power = 1;
    for (int length = 1; length <= 3 && found.size() < std::size(targets); ++length) {
      inverse_power *= inverse33;
      std::uint32_t count = 1;
      for (int i = 0; i < length; ++i) count *= base;
      for (std::uint32_t s = 0; s < count; ++s) {
        const std::string suffix = spell(s, length);
        const std::uint32_t tail = hash_from(0, suffix);
        for (const auto& [hash, code] : targets) {
          if (found.count(code) != 0) continue;
          const std::uint32_t wanted = (hash - tail) * inverse_power;
          const auto at = std::lower_bound(prefixes.begin(), prefixes.end(), std::pair{wanted, 0u});
          if (at != prefixes.end() && at->first == wanted) found[code] = spell(at->second, prefix_length) + suffix;
        }
      }
    }
    return found;
  }();
  return words;
}

inline std::string type_word(std::int32_t code) {
  const auto found = type_words().find(code);
  return found != type_words().end() ? found->second : std::string("<no word for this code>");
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
