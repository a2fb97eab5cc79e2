// Sums of floats in 64-bit fixed point whose unit is chosen for the values a launch adds: integer additions come
// out the same whatever their order, and the unit is the finest power of two with which no sum can leave 62 bits.
// With at most 2^t values per sum, each of magnitude at most b, the unit is 2^-(62 - t) of the power of two above
// b: 2^-31 of b or finer for sums of up to 2^31 values, below the rounding of a float sum of values near b.
#pragma once

#include <cmath>
#include <cstdint>

#include "device_atomic.hpp"

namespace kernels {

struct fixed_point_scale {
  double to_units;    // 1 / unit
  double from_units;  // unit

  // For sums of at most `terms` values of magnitude at most `bound` (finite, 0 or more).
  static fixed_point_scale for_terms(float bound, std::uint64_t terms) {
    int bound_bits = 0;  // bound < 2^bound_bits
    std::frexp(bound, &bound_bits);
    int term_bits = 0;  // terms <= 2^term_bits
    while (term_bits < 63 && (std::uint64_t{1} << term_bits) < terms) ++term_bits;
    const int fraction_bits = 62 - term_bits - bound_bits;
    return {std::ldexp(1.0, fraction_bits), std::ldexp(1.0, -fraction_bits)};
  }

  // v in units, truncated toward zero; a value beyond the bound saturates at 2^62 units and NaN counts as that.
  std::int64_t units_of(float v) const {
    constexpr double limit = 0x1p62;
    return static_cast<std::int64_t>(std::fmax(std::fmin(static_cast<double>(v) * to_units, limit), -limit));
  }

  // units in double from its two 32-bit halves, each exact, and one rounding of their sum: the value a 64-bit
  // conversion gives, but in conversions that vectorise without 64-bit integer conversion instructions.
  float value_of(std::int64_t units) const {
    const double high = static_cast<double>(static_cast<std::int32_t>(units >> 32)) * 0x1p32;
    const double low = static_cast<double>(static_cast<std::uint32_t>(units));
    return static_cast<float>((high + low) * from_units);
  }
};

// Adds units to a sum that other work-items add to at the same time.
inline void add_units(std::int64_t& sum, std::int64_t units) { device_atomic<std::int64_t>(sum).fetch_add(units); }

}  // namespace kernels
