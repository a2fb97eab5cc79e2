// Helpers shared by the thermal shaper's tests: test terrains, and the filter tests' helpers for device arrays
// and bitwise comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/filters/filters_test_support.hpp"

namespace shaper_test {

using filters_test::first_difference;
using filters_test::read_back;
using floats = std::vector<float>;

// Rolling hills with a rough surface: slopes, ridges, valleys and pits of many sizes, heights of both signs.
inline floats test_terrain(std::int32_t width, std::int32_t height, std::uint64_t seed) {
  floats terrain(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint64_t r =
          hostsycl_test::scramble(seed * 0x100000001ull + static_cast<std::uint64_t>(y) * width + x);
      const float roughness = static_cast<float>(r >> 40) / static_cast<float>(1u << 24) - 0.5f;
      terrain[static_cast<std::size_t>(y) * width + x] = 20.0f * std::sin(0.11f * x + 0.3f * seed) *
                                                             std::cos(0.07f * y) +
                                                         0.05f * x - 0.08f * y + 2.0f * roughness;
    }
  return terrain;
}

inline floats negated(floats values) {
  for (float& v : values) v = -v;
  return values;
}

}  // namespace shaper_test
