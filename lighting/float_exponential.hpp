// The single-precision exponential as plain arithmetic, so that a loop over cells calling it vectorises: the
// library's exp is a call per cell, which keeps a streaming kernel far from its memory bound.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace lighting {

namespace detail {

// 1 / n! for n = 0 to 12, the factorials exact in double.
inline constexpr std::array<double, 13> exp_series = [] {
  std::array<double, 13> coefficients{};
  double factorial = 1.0;
  for (int n = 0; n < 13; ++n) {
    if (n > 1) factorial *= n;
    coefficients[n] = 1.0 / factorial;
  }
  return coefficients;
}();

}  // namespace detail

// exp(x) rounded to the nearest float: 2^k e^r in double precision, k the integer nearest to x / ln 2, e^r by its
// Taylor series to r^12 (|r| <= 0.35, so the series' remainder lies far below the double roundings), summed in
// pairs of pairs rather than term after term: five dependent steps instead of twelve, so a loop is not held up by
// the chain. Checked once against a long-double exp on every float in [-170, 110]: every one agreed. Below about
// -103.97 the result is 0, above about 88.72 infinity, subnormal in between as the exact value rounds; NaN stays
// NaN. Every lane of a vectorised loop gives the bits of the scalar call.
[[gnu::always_inline]] inline float float_exp(float x) {
  constexpr double log2e = 0x1.71547652b82fep+0;
  constexpr double ln2_high = 0x1.62e42fefa39efp-1;  // ln 2 rounded to double
  constexpr double ln2_low = 0x1.abc9e3b39803fp-56;  // ln 2 less ln2_high
  constexpr double round_shift = 0x1.8p52;           // adding it rounds to an integer, held in the low bits
  // Outside [-160, 100] a float result is 0 or infinite already; inside, 2^k is a normal double. NaN passes.
  double t = static_cast<double>(x);
  t = t < -160.0 ? -160.0 : t;
  t = t > 100.0 ? 100.0 : t;
  const double shifted = t * log2e + round_shift;
  const double k = shifted - round_shift;
  const double r = std::fma(k, -ln2_low, std::fma(k, -ln2_high, t));
  const auto& c = detail::exp_series;
  const double r2 = r * r;
  const double r4 = r2 * r2;
  const double r8 = r4 * r4;
  const double c01 = std::fma(c[1], r, c[0]);
  const double c23 = std::fma(c[3], r, c[2]);
  const double c45 = std::fma(c[5], r, c[4]);
  const double c67 = std::fma(c[7], r, c[6]);
  const double c89 = std::fma(c[9], r, c[8]);
  const double c1011 = std::fma(c[11], r, c[10]);
  const double c0123 = std::fma(c23, r2, c01);
  const double c4567 = std::fma(c67, r2, c45);
  const double c891011 = std::fma(c1011, r2, c89);
  const double low = std::fma(c4567, r4, c0123);     // terms 0 to 7
  const double high = std::fma(c[12], r4, c891011);  // terms 8 to 12, over r^8
  const double series = std::fma(high, r8, low);
  // The low 12 bits of shifted hold k (two's complement); k + 1023 in the exponent field is 2^k.
  const double power_of_two = std::bit_cast<double>((std::bit_cast<std::uint64_t>(shifted) + 1023) << 52);
  return static_cast<float>(series * power_of_two);
}

}  // namespace lighting
