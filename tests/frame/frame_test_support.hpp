// Helpers of the device part's tests, beside the shared ones: the library's queues and device lists as a host
// sees them, and the type words that select each type code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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
