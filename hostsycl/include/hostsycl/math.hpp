// Math built-ins for scalars and, element by element, for vec. fmin and fmax ignore a NaN operand.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "vec.hpp"

namespace sycl {
namespace detail {
template <typename T>
concept floating = std::is_floating_point_v<T>;
template <typename T>
concept integer = std::is_integral_v<T>;
template <typename T>
concept arithmetic = std::is_arithmetic_v<T>;
}  // namespace detail

// One-argument functions of floating-point scalars and vecs.
#define HOSTSYCL_UNARY_FLOAT(name, expression) \
  template <detail::floating T>                \
  inline T name(T x) {                         \
    return expression;                         \
  }                                            \
  template <detail::floating T, int N>         \
  inline vec<T, N> name(const vec<T, N>& v) {  \
    return v.map([](T x) { return name(x); }); \
  }
// Each use defines two overloads: a scalar one that only floating types satisfy, and a vec one
// that maps the scalar form over every lane. Integer arguments match neither overload. In sign, a
// NaN gives 0, and the final branch returns x itself, so +0 and -0 keep their sign.
HOSTSYCL_UNARY_FLOAT(sqrt, std::sqrt(x))
HOSTSYCL_UNARY_FLOAT(rsqrt, T(1) / std::sqrt(x))
HOSTSYCL_UNARY_FLOAT(cbrt, std::cbrt(x))
HOSTSYCL_UNARY_FLOAT(fabs, std::fabs(x))
HOSTSYCL_UNARY_FLOAT(floor, std::floor(x))
HOSTSYCL_UNARY_FLOAT(ceil, std::ceil(x))
HOSTSYCL_UNARY_FLOAT(trunc, std::trunc(x))
HOSTSYCL_UNARY_FLOAT(round, std::round(x))
HOSTSYCL_UNARY_FLOAT(rint, std::rint(x))
HOSTSYCL_UNARY_FLOAT(exp, std::exp(x))
HOSTSYCL_UNARY_FLOAT(exp2, std::exp2(x))
HOSTSYCL_UNARY_FLOAT(exp10, std::pow(T(10), x))
HOSTSYCL_UNARY_FLOAT(expm1, std::expm1(x))
HOSTSYCL_UNARY_FLOAT(log, std::log(x))
HOSTSYCL_UNARY_FLOAT(log2, std::log2(x))
HOSTSYCL_UNARY_FLOAT(log10, std::log10(x))
HOSTSYCL_UNARY_FLOAT(log1p, std::log1p(x))
HOSTSYCL_UNARY_FLOAT(sin, std::sin(x))
HOSTSYCL_UNARY_FLOAT(cos, std::cos(x))
HOSTSYCL_UNARY_FLOAT(tan, std::tan(x))
HOSTSYCL_UNARY_FLOAT(asin, std::asin(x))
HOSTSYCL_UNARY_FLOAT(acos, std::acos(x))
HOSTSYCL_UNARY_FLOAT(atan, std::atan(x))
HOSTSYCL_UNARY_FLOAT(sinh, std::sinh(x))
HOSTSYCL_UNARY_FLOAT(cosh, std::cosh(x))
HOSTSYCL_UNARY_FLOAT(tanh, std::tanh(x))
HOSTSYCL_UNARY_FLOAT(degrees, x* T(57.295779513082320876798154814105))
HOSTSYCL_UNARY_FLOAT(radians, x* T(0.017453292519943295769236907684886))
HOSTSYCL_UNARY_FLOAT(sign, std::isnan(x) ? T(0) : x > T(0) ? T(1) : x < T(0) ? T(-1) : x)
#undef HOSTSYCL_UNARY_FLOAT

// Two-argument functions; a vec combines with a vec, or with a scalar where the scalar is the second operand.
#define HOSTSYCL_BINARY_FLOAT(name, expression)                   \
  template <detail::floating T>                                   \
  inline T name(T x, T y) {                                       \
    return expression;                                            \
  }                                                               \
  template <detail::floating T, int N>                            \
  inline vec<T, N> name(const vec<T, N>& a, const vec<T, N>& b) { \
    return a.zip(b, [](T x, T y) { return name(x, y); });         \
  }                                                               \
  template <detail::floating T, int N>                            \
  inline vec<T, N> name(const vec<T, N>& a, T s) {                \
    return name(a, vec<T, N>(s));                                 \
  }
HOSTSYCL_BINARY_FLOAT(fmin, std::fmin(x, y))
HOSTSYCL_BINARY_FLOAT(fmax, std::fmax(x, y))
HOSTSYCL_BINARY_FLOAT(fdim, std::fdim(x, y))
HOSTSYCL_BINARY_FLOAT(fmod, std::fmod(x, y))
HOSTSYCL_BINARY_FLOAT(pow, std::pow(x, y))
HOSTSYCL_BINARY_FLOAT(powr, std::pow(x, y))
HOSTSYCL_BINARY_FLOAT(atan2, std::atan2(x, y))
HOSTSYCL_BINARY_FLOAT(hypot, std::hypot(x, y))
HOSTSYCL_BINARY_FLOAT(copysign, std::copysign(x, y))
HOSTSYCL_BINARY_FLOAT(step, x > y ? T(0) : T(1))
#undef HOSTSYCL_BINARY_FLOAT

template <detail::floating T>
inline T pown(T x, int n) {
  // The exponent is converted to T and passed to std::pow. For example, pown(2.0, -1) gives 0.5.
  return std::pow(x, static_cast<T>(n));
}

template <detail::floating T>
inline T fma(T a, T b, T c) {
  // std::fma rounds the product and the sum only once, as a single result.
  return std::fma(a, b, c);
}
template <detail::floating T, int N>
inline vec<T, N> fma(const vec<T, N>& a, const vec<T, N>& b, const vec<T, N>& c) {
  vec<T, N> result;
  // The result is filled lane by lane, and each lane is rounded once, as in the scalar fma.
  for (int i = 0; i < N; ++i) result[i] = std::fma(a[i], b[i], c[i]);
  return result;
}
// a * b + c, which the device may contract or not; here it is the plain expression.
template <detail::floating T>
inline T mad(T a, T b, T c) {
  // The product and the sum are rounded separately here, so the result can differ from fma in the
  // last bit.
  return a * b + c;
}

// x + (y - x) * a
template <detail::floating T>
inline T mix(T x, T y, T a) {
  // mix(2, 6, 0.25) = 2 + 4*0.25 = 3. With a = 0 the result is exactly x.
  return x + (y - x) * a;
}
template <detail::floating T, int N>
inline vec<T, N> mix(const vec<T, N>& x, const vec<T, N>& y, const vec<T, N>& a) {
  // The same formula is applied per lane, using vec's element-wise operators.
  return x + (y - x) * a;
}
template <detail::floating T, int N>
inline vec<T, N> mix(const vec<T, N>& x, const vec<T, N>& y, T a) {
  // The single scalar a weights every lane.
  return x + (y - x) * a;
}

template <detail::floating T>
inline T smoothstep(T edge0, T edge1, T x) {
  // t is clamped to [0, 1] before the Hermite curve is applied. With edges 0 and 2 and x = 1, t =
  // 0.5 and the result is 0.25*(3-1) = 0.5. Equal edges divide by zero: x above the edge gives
  // +inf, which clamps to 1; x below gives 0; x equal to the edge gives NaN, which fmax ignores,
  // so t = 0.
  const T t = std::fmin(std::fmax((x - edge0) / (edge1 - edge0), T(0)), T(1));
  return t * t * (T(3) - T(2) * t);
}

// The fractional part, below 1, and the floor through whole.
template <detail::floating T>
inline T fract(T x, T* whole) {
  *whole = std::floor(x);
  // The fmin keeps the result below 1 when rounding would reach it. For x = -1e-20, x - floor(x)
  // rounds to 1.0, so the largest value below 1 is returned, and whole gets -1.
  return std::fmin(x - std::floor(x), std::nextafter(T(1), T(0)));
}

template <detail::floating T>
inline bool isnan(T x) {
  return std::isnan(x);
}
template <detail::floating T>
inline bool isinf(T x) {
  return std::isinf(x);
}
template <detail::floating T>
inline bool isfinite(T x) {
  return std::isfinite(x);
}
template <detail::floating T>
inline bool signbit(T x) {
  return std::signbit(x);
}

// min, max and clamp for integers and floating-point numbers (for floating point, fmin and fmax).
template <detail::arithmetic T>
inline T min(T x, T y) {
  // For floating types fmin ignores a NaN operand: min(NaN, 2.0) is 2.0. For integers a tie
  // returns x.
  if constexpr (std::is_floating_point_v<T>)
    return std::fmin(x, y);
  else
    return y < x ? y : x;
}
template <detail::arithmetic T>
inline T max(T x, T y) {
  if constexpr (std::is_floating_point_v<T>)
    return std::fmax(x, y);
  else
    return x < y ? y : x;
}
template <detail::arithmetic T>
inline T clamp(T x, T low, T high) {
  // max is applied first, then min, so low > high yields high. For example, clamp(5, 1, 3) = 3.
  return sycl::min(sycl::max(x, low), high);
}
template <detail::arithmetic T, int N>
inline vec<T, N> min(const vec<T, N>& a, const vec<T, N>& b) {
  // These apply the scalar min and max lane by lane, so the floating lanes keep the NaN rule.
  return a.zip(b, [](T x, T y) { return sycl::min(x, y); });
}
template <detail::arithmetic T, int N>
inline vec<T, N> max(const vec<T, N>& a, const vec<T, N>& b) {
  return a.zip(b, [](T x, T y) { return sycl::max(x, y); });
}
template <detail::arithmetic T, int N>
inline vec<T, N> clamp(const vec<T, N>& v, const vec<T, N>& low, const vec<T, N>& high) {
  return sycl::min(sycl::max(v, low), high);
}
template <detail::arithmetic T, int N>
inline vec<T, N> clamp(const vec<T, N>& v, T low, T high) {
  // The scalar bounds are broadcast to every lane before clamping.
  return clamp(v, vec<T, N>(low), vec<T, N>(high));
}

template <detail::integer T>
inline T abs(T x) {
  // Negation is done in the promoted type and the result is cast back to T. Unsigned values pass
  // through unchanged.
  if constexpr (std::is_signed_v<T>)
    return x < 0 ? static_cast<T>(-x) : x;
  else
    return x;
}
template <detail::integer T>
inline T popcount(T x) {
  // The value is viewed as the unsigned type of the same width, as the std bit functions require,
  // so negative numbers count their two's-complement bits. popcount of an int8_t -1 is 8.
  return static_cast<T>(std::popcount(static_cast<std::make_unsigned_t<T>>(x)));
}
template <detail::integer T>
inline T clz(T x) {
  // A zero input gives the full bit width, for example 32 for uint32_t.
  return static_cast<T>(std::countl_zero(static_cast<std::make_unsigned_t<T>>(x)));
}
template <detail::integer T>
inline T ctz(T x) {
  // A zero input likewise gives the full bit width.
  return static_cast<T>(std::countr_zero(static_cast<std::make_unsigned_t<T>>(x)));
}

// Geometric functions.
template <detail::floating T, int N>
inline T dot(const vec<T, N>& a, const vec<T, N>& b) {
  // The sum starts from lane 0, so no zero constant of T is needed. The lanes are added in order.
  T sum = a[0] * b[0];
  for (int i = 1; i < N; ++i) sum += a[i] * b[i];
  return sum;
}
template <detail::floating T>
inline vec<T, 3> cross(const vec<T, 3>& a, const vec<T, 3>& b) {
  // The standard right-handed cross product. For x=(1,0,0) and y=(0,1,0) the result is (0,0,1).
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
template <detail::floating T, int N>
inline T length(const vec<T, N>& v) {
  // The length of (3,4) is sqrt(9+16) = 5.
  return std::sqrt(dot(v, v));
}
template <detail::floating T, int N>
inline T distance(const vec<T, N>& a, const vec<T, N>& b) {
  // This is the length of the difference a - b.
  return length(a - b);
}
template <detail::floating T, int N>
inline vec<T, N> normalize(const vec<T, N>& v) {
  const T l = length(v);
  // A zero-length vector is returned unchanged instead of being divided by zero.
  return l == T(0) ? v : v / l;
}

// The native functions: on the host they are the ordinary ones.
namespace native {
using sycl::cos;
using sycl::exp;
using sycl::exp2;
using sycl::log;
using sycl::log2;
using sycl::powr;
using sycl::rsqrt;
using sycl::sin;
using sycl::sqrt;
using sycl::tan;
template <detail::floating T>
inline T recip(T x) {
  // On the host the reciprocal and divide helpers are plain division, with the same rounding as /.
  return T(1) / x;
}
template <detail::floating T>
inline T divide(T x, T y) {
  return x / y;
}
}  // namespace native

}  // namespace sycl
