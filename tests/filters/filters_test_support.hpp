// Helpers shared by the filter tests: bit patterns of floats, irregular test grids and reading device arrays
// back to the host.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "hostsycl/testing.hpp"
#include "tests/hostsycl/test_support.hpp"

namespace filters_test {

using hostsycl::testing::device_config;
using hostsycl::testing::simulated_device;
using hostsycl_test::host_device;
using hostsycl_test::scramble;

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Values of mixed signs and magnitudes with no pattern a filter could hide behind.
inline std::vector<float> irregular(std::size_t count, std::uint64_t seed, float scale = 1000.0f) {
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t r = scramble(seed * 0x10001 + i);
    const float unit = static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);  // [0, 1)
    const float magnitude = std::ldexp(unit, static_cast<int>(r % 7) - 3);             // spreads exponents
    values[i] = (r & 0x100) != 0 ? -scale * magnitude : scale * magnitude;
  }
  return values;
}

// The first cell whose bits differ, or "" when every bit agrees.
inline std::string first_difference(const std::vector<float>& got, const std::vector<float>& expected,
                                    std::size_t width) {
  if (got.size() != expected.size())
    return "sizes differ: " + std::to_string(got.size()) + " vs " + std::to_string(expected.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (bits(got[i]) != bits(expected[i]))
      return "cell (" + std::to_string(i / width) + ", " + std::to_string(i % width) + "): got " +
             std::to_string(got[i]) + " expected " + std::to_string(expected[i]);
  return "";
}

// A device array's contents, copied to the host through its queue.
inline std::vector<float> read_back(const usm_ptr<float, 2>& array) {
  std::vector<float> values(array->count());
  if (!values.empty()) array->queue.memcpy(values.data(), array->data, array->bytes()).wait();
  return values;
}

// A simulated GPU with separate memory, so that data that never crossed over is noticed.
inline device_config gpu_config(std::size_t memory_capacity = std::size_t{1} << 30) {
  device_config config;
  config.name = "Filters test GPU";
  config.memory_capacity = memory_capacity;
  return config;
}

}  // namespace filters_test
