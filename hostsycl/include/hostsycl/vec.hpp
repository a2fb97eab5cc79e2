// vec: a small vector of one to four (and eight, sixteen) elements. A three-element vector takes the room of
// four, as on devices.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace sycl {
namespace detail {
// A three-element vector is stored as four elements and every other count as given, e.g.
// vec<float, 3> holds 16 bytes.
template <typename T, int N>
constexpr std::size_t vec_storage = N == 3 ? 4 : static_cast<std::size_t>(N);

// How many elements a vec constructor argument supplies: a scalar one, a vec all of its own.
template <typename Arg>
constexpr bool is_vec_argument = requires {
  Arg::size();
}
&&!std::is_arithmetic_v<Arg>;
// A vec<int, 2> argument counts 2 and a scalar counts 1; the variadic constructor needs these to
// sum to N, so vec<float, 4>(float2, 1.f, 2.f) compiles with 2 + 1 + 1 = 4.
template <typename Arg>
constexpr int element_count() {
  if constexpr (is_vec_argument<Arg>)
    return static_cast<int>(Arg::size());
  else
    return 1;
}
}  // namespace detail

template <typename T, int N>
class alignas(sizeof(T) * detail::vec_storage<T, N>) vec {
  static_assert(N == 1 || N == 2 || N == 3 || N == 4 || N == 8 || N == 16, "vec has 1, 2, 3, 4, 8 or 16 elements");

 public:
  using element_type = T;
  using value_type = T;

  // Every slot starts at zero, the padding slot of a three-element vector included, so as() and
  // byte copies see a defined fourth element.
  constexpr vec() : e_{} {}
  // Only the first N slots are filled, so padding stays zero; the scalar operator forms below call
  // this explicit constructor themselves, which is what lets v + 1.0f work.
  explicit constexpr vec(const T& value) : e_{} {
    for (int i = 0; i < N; ++i) e_[i] = value;
  }
  // Elements in order, each argument a scalar or a vec whose elements are taken in turn.
  template <typename... Args>
  requires(sizeof...(Args) > 1 && (detail::element_count<Args>() + ...) == N) constexpr vec(const Args&... args)
      : e_{} {
    // put moves next past each argument in turn, so the elements land in argument order.
    int next = 0;
    (put(next, args), ...);
  }

  static constexpr std::size_t size() noexcept { return N; }
  // The byte size includes the padding: 16 for vec<float, 3>, not 12.
  static constexpr std::size_t byte_size() noexcept { return sizeof(vec); }

  // The index is used as given, with no range check.
  constexpr T& operator[](int i) { return e_[i]; }
  constexpr const T& operator[](int i) const { return e_[i]; }

  // Named accessors exist only for up to four elements; x/r, y/g, z/b and w/a name the same slots.
  constexpr T& x() requires(N <= 4) { return e_[0]; }
  constexpr const T& x() const requires(N <= 4) { return e_[0]; }
  constexpr T& y() requires(N >= 2 && N <= 4) { return e_[1]; }
  constexpr const T& y() const requires(N >= 2 && N <= 4) { return e_[1]; }
  constexpr T& z() requires(N >= 3 && N <= 4) { return e_[2]; }
  constexpr const T& z() const requires(N >= 3 && N <= 4) { return e_[2]; }
  constexpr T& w() requires(N == 4) { return e_[3]; }
  constexpr const T& w() const requires(N == 4) { return e_[3]; }
  constexpr T& r() requires(N <= 4) { return e_[0]; }
  constexpr const T& r() const requires(N <= 4) { return e_[0]; }
  constexpr T& g() requires(N >= 2 && N <= 4) { return e_[1]; }
  constexpr const T& g() const requires(N >= 2 && N <= 4) { return e_[1]; }
  constexpr T& b() requires(N >= 3 && N <= 4) { return e_[2]; }
  constexpr const T& b() const requires(N >= 3 && N <= 4) { return e_[2]; }
  constexpr T& a() requires(N == 4) { return e_[3]; }
  constexpr const T& a() const requires(N == 4) { return e_[3]; }

  // Element-wise conversion (C++ conversion rules, so floating to integer truncates).
  template <typename U>
  constexpr vec<U, N> convert() const {
    // The result starts zeroed, so its padding slot stays zero.
    vec<U, N> result;
    for (int i = 0; i < N; ++i) result[i] = static_cast<U>(e_[i]);
    return result;
  }
  // The same bits as another type of the same size.
  template <typename As>
  As as() const {
    // The size compared includes the padding, so a vec<float, 3> can be viewed as a vec<int, 4>
    // but not as a 12-byte type.
    static_assert(sizeof(As) == sizeof(vec), "as() keeps the size");
    As result;
    std::memcpy(static_cast<void*>(&result), this, sizeof(vec));
    return result;
  }

  // Each result element is computed from the matching input elements; a result's padding slot
  // keeps its zero.
  template <typename Op>
  constexpr vec map(const Op& op) const {
    vec result;
    for (int i = 0; i < N; ++i) result.e_[i] = op(e_[i]);
    return result;
  }
  template <typename Op>
  constexpr vec zip(const vec& other, const Op& op) const {
    vec result;
    for (int i = 0; i < N; ++i) result.e_[i] = op(e_[i], other.e_[i]);
    return result;
  }

// Each operator gets vector-vector, vector-scalar and scalar-vector forms plus compound
// assignment, with the scalar broadcast by vec(s); each result is cast back to T, so char + char,
// which promotes to int, is stored as char again.
#define HOSTSYCL_VEC_OPERATOR(op, condition)                                                             \
  friend constexpr vec operator op(const vec& a, const vec& b) requires(condition) {                     \
    return a.zip(b, [](T x, T y) { return static_cast<T>(x op y); });                                    \
  }                                                                                                      \
  friend constexpr vec operator op(const vec& a, const T& s) requires(condition) { return a op vec(s); } \
  friend constexpr vec operator op(const T& s, const vec& b) requires(condition) { return vec(s) op b; } \
  constexpr vec& operator op##=(const vec& b) requires(condition) { return *this = *this op b; }         \
  constexpr vec& operator op##=(const T& s) requires(condition) { return *this = *this op vec(s); }
  HOSTSYCL_VEC_OPERATOR(+, true)
  HOSTSYCL_VEC_OPERATOR(-, true)
  HOSTSYCL_VEC_OPERATOR(*, true)
  HOSTSYCL_VEC_OPERATOR(/, true)
  HOSTSYCL_VEC_OPERATOR(%, std::is_integral_v<T>)
  HOSTSYCL_VEC_OPERATOR(&, std::is_integral_v<T>)
  HOSTSYCL_VEC_OPERATOR(|, std::is_integral_v<T>)
  HOSTSYCL_VEC_OPERATOR(^, std::is_integral_v<T>)
  HOSTSYCL_VEC_OPERATOR(<<, std::is_integral_v<T>)
  HOSTSYCL_VEC_OPERATOR(>>, std::is_integral_v<T>)
#undef HOSTSYCL_VEC_OPERATOR

  friend constexpr vec operator-(const vec& a) {
    // Negation is also cast back to T, so for unsigned elements it wraps around.
    return a.map([](T x) { return static_cast<T>(-x); });
  }
  friend constexpr vec operator+(const vec& a) { return a; }

 private:
  template <typename Arg>
  constexpr void put(int& next, const Arg& arg) {
    // A vec argument contributes its elements, each converted to T, while a scalar is converted
    // and stored as a single element.
    if constexpr (detail::is_vec_argument<Arg>)
      for (std::size_t i = 0; i < Arg::size(); ++i) e_[next++] = static_cast<T>(arg[static_cast<int>(i)]);
    else
      e_[next++] = static_cast<T>(arg);
  }

  T e_[detail::vec_storage<T, N>];
};

// The element type comes from the first argument and the count from the number of arguments, e.g.
// vec(1.f, 2.f, 3.f) deduces vec<float, 3>.
template <typename T, typename... U>
vec(T, U...) -> vec<T, sizeof...(U) + 1>;

using float2 = vec<float, 2>;
using float3 = vec<float, 3>;
using float4 = vec<float, 4>;
using int2 = vec<int, 2>;
using int3 = vec<int, 3>;
using int4 = vec<int, 4>;
using uint2 = vec<unsigned int, 2>;
using uint3 = vec<unsigned int, 3>;
using uint4 = vec<unsigned int, 4>;

// These checks pin the device layout: three-element float and unsigned int vectors take 16 bytes,
// and a two-element float vector takes 8.
static_assert(sizeof(vec<float, 3>) == 16 && alignof(vec<float, 3>) == 16);
static_assert(sizeof(vec<unsigned int, 3>) == 16);
static_assert(sizeof(vec<float, 2>) == 8);

}  // namespace sycl
