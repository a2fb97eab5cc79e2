// x^y for exponents between 0 and 1, fast enough for a kernel's inner loop: no calls, no branches, so the loop
// vectorises; within 2 units in the last place of the correctly rounded single-precision power.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include <sycl/sycl.hpp>

namespace thermal_shaper {
namespace detail {

inline constexpr double ln2 = 0.693147180559945309417232121458176568;
inline constexpr float log2_e = static_cast<float>(1.442695040888963407359924681001892137);

// ln(2)^k / k!: the Taylor series of 2^f, which degree 7 carries to single precision for |f| <= 1/2.
inline constexpr std::array<float, 8> exp2_series = [] {
  std::array<float, 8> coefficients{};
  double term = 1.0;
  for (int k = 0; k < 8; ++k) {
    coefficients[k] = static_cast<float>(term);
    term *= ln2 / (k + 1);
  }
  return coefficients;
}();

inline constexpr std::uint32_t bits_of_sqrt_half = 0x3f3504f3;

// 2^n for a normal exponent n.
inline float power_of_two(std::int32_t n) { return std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23); }
inline constexpr float smallest_normal = std::numeric_limits<float>::min();
inline constexpr float infinity = std::numeric_limits<float>::infinity();

}  // namespace detail

// x^y for 0 < y < 1: x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh((m - 1) / (m + 1)) as a short
// series, and y log2(x) split into a whole part (with y e's rounding error kept by an fma) and a part within 1/2
// whose power of 2 comes from its series. 0, infinity and NaN give themselves, as powf does for them.
inline float pow_fraction(float x, float y) {
  using namespace detail;
  const bool subnormal = x < smallest_normal;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(subnormal ? x * 0x1p23f : x);
  const std::int32_t e = static_cast<std::int32_t>(bits - bits_of_sqrt_half) >> 23;
  const float m = std::bit_cast<float>(bits - (static_cast<std::uint32_t>(e) << 23));
  const float exponent = static_cast<float>(subnormal ? e - 23 : e);

  const float u = (m - 1.0f) / (m + 1.0f);
  const float u2 = u * u;
  const float series = sycl::fma(u2, sycl::fma(u2, sycl::fma(u2, 1.0f / 9.0f, 1.0f / 7.0f), 1.0f / 5.0f), 1.0f / 3.0f);
  const float ln_m = sycl::fma(2.0f * u * u2, series, 2.0f * u);

  const float y_e = y * exponent;
  const float y_e_error = sycl::fma(y, exponent, -y_e);
  const float whole = sycl::rint(y_e);
  const float rest = (y_e - whole) + sycl::fma(y * log2_e, ln_m, y_e_error);
  const float rest_whole = sycl::rint(rest);
  const float f = rest - rest_whole;
  float power = exp2_series[7];
  for (int k = 6; k >= 0; --k) power = sycl::fma(power, f, exp2_series[k]);

  // 2^n in two factors, so that a result near the ends of the range is still formed from normal scales.
  const std::int32_t n = static_cast<std::int32_t>(whole) + static_cast<std::int32_t>(rest_whole);
  const std::int32_t half = n >> 1;
  const float result = power * power_of_two(half) * power_of_two(n - half);
  return x > 0.0f && x < infinity ? result : x;
}

}  // namespace thermal_shaper
