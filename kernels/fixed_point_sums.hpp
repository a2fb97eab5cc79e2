// Sums of floats in 32-bit fixed point, which come out the same whatever the order of their terms: 2^23 units
// per 1, so a sum holds +-256, saturating at the ends of the range instead of wrapping round.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "device_atomic.hpp"
#include "saturating_conversion.hpp"

namespace kernels {

inline constexpr float fixed_point_one = 8388608.0f;
inline constexpr float fixed_point_unit = 0x1p-23f;

// v in fixed point, truncated toward zero; values beyond the 32-bit range saturate and NaN counts as 0.
inline std::int32_t to_fixed_point(float v) { return saturating_int32(v * fixed_point_one); }

// The 32-bit sum a + b, saturated at the ends of the range.
inline std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return static_cast<std::int32_t>(sycl::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Adds value to a sum that other work-items add to at the same time, saturating. The first exchange expects 0
// rather than reading the sum first (which would fetch the cache line twice, shared and then owned): right for
// sums that start at 0 and mostly take one term.
inline void add_saturating(std::int32_t& sum, std::int32_t value) {
  const device_atomic<std::int32_t> target(sum);
  std::int32_t expected = 0;
  while (!target.compare_exchange_weak(expected, saturating_add(expected, value))) {
  }
}

}  // namespace kernels
