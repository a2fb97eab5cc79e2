// Function objects for reductions and group algorithms.
#pragma once

#include <cmath>
#include <type_traits>

namespace sycl {

template <typename T = void>
struct plus {
  T operator()(const T& a, const T& b) const { return a + b; }
};
template <typename T = void>
struct multiplies {
  T operator()(const T& a, const T& b) const { return a * b; }
};
template <typename T = void>
struct minimum {
  // Only operator< is used, and a is returned unless b is strictly less, so ties keep the first
  // operand. With a NaN, the result depends on order: (NaN, 1) gives NaN, and (1, NaN) gives 1.
  T operator()(const T& a, const T& b) const { return b < a ? b : a; }
};
template <typename T = void>
struct maximum {
  // Ties keep the first operand here too; (NaN, 1) gives NaN, and (1, NaN) gives 1.
  T operator()(const T& a, const T& b) const { return a < b ? b : a; }
};
template <typename T = void>
struct bit_or {
  T operator()(const T& a, const T& b) const { return a | b; }
};
template <typename T = void>
struct bit_and {
  T operator()(const T& a, const T& b) const { return a & b; }
};

// The void specializations deduce each operand's type separately and return the expression's own
// type. So plus<>{}(1, 2.5) yields 3.5 as a double, while plus<int> converts the result and yields
// 3.
#define HOSTSYCL_TRANSPARENT_FUNCTIONAL(name, expression) \
  template <>                                             \
  struct name<void> {                                     \
    template <typename T, typename U>                     \
    auto operator()(const T& a, const U& b) const {       \
      return expression;                                  \
    }                                                     \
  };
HOSTSYCL_TRANSPARENT_FUNCTIONAL(plus, a + b)
HOSTSYCL_TRANSPARENT_FUNCTIONAL(multiplies, a* b)
HOSTSYCL_TRANSPARENT_FUNCTIONAL(minimum, b < a ? b : a)
HOSTSYCL_TRANSPARENT_FUNCTIONAL(maximum, a < b ? b : a)
HOSTSYCL_TRANSPARENT_FUNCTIONAL(bit_or, a | b)
HOSTSYCL_TRANSPARENT_FUNCTIONAL(bit_and, a& b)
#undef HOSTSYCL_TRANSPARENT_FUNCTIONAL

}  // namespace sycl
