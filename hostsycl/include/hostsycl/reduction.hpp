// Reductions: a kernel combines values into per-thread reducers; the runtime combines those into the target.
#pragma once

#include <limits>
#include <type_traits>

#include "functional.hpp"
#include "property.hpp"

namespace sycl {
namespace detail {

// This is true only for arithmetic T combined with plus, multiplies, minimum, maximum, bit_or or
// bit_and, in either typed or transparent form. It gates the reduction overload that takes no
// identity.
template <typename T, typename Op>
constexpr bool has_known_identity_v = std::is_arithmetic_v<T> &&
                                      (std::is_same_v<Op, plus<T>> || std::is_same_v<Op, plus<>> ||
                                       std::is_same_v<Op, multiplies<T>> || std::is_same_v<Op, multiplies<>> ||
                                       std::is_same_v<Op, minimum<T>> || std::is_same_v<Op, minimum<>> ||
                                       std::is_same_v<Op, maximum<T>> || std::is_same_v<Op, maximum<>> ||
                                       std::is_same_v<Op, bit_or<T>> || std::is_same_v<Op, bit_or<>> ||
                                       std::is_same_v<Op, bit_and<T>> || std::is_same_v<Op, bit_and<>>);

// plus and bit_or start at 0 and multiplies at 1. minimum starts at +infinity, or max() when T has
// no infinity. maximum starts at -infinity, or lowest() (INT_MIN for int). The last branch,
// reached here by bit_and, gives all bits set.
template <typename T, typename Op>
constexpr T known_identity() {
  using limits = std::numeric_limits<T>;
  if constexpr (std::is_same_v<Op, plus<T>> || std::is_same_v<Op, plus<>> || std::is_same_v<Op, bit_or<T>> ||
                std::is_same_v<Op, bit_or<>>)
    return T(0);
  else if constexpr (std::is_same_v<Op, multiplies<T>> || std::is_same_v<Op, multiplies<>>)
    return T(1);
  else if constexpr (std::is_same_v<Op, minimum<T>> || std::is_same_v<Op, minimum<>>)
    return limits::has_infinity ? limits::infinity() : limits::max();
  else if constexpr (std::is_same_v<Op, maximum<T>> || std::is_same_v<Op, maximum<>>)
    return limits::has_infinity ? -limits::infinity() : limits::lowest();
  else
    return static_cast<T>(~T(0));
}

// What the sycl::reduction call returns: where the result goes and how values combine.
template <typename T, typename Op>
struct reduction_descriptor {
  // This is the variable that receives the final combined value.
  T* target;
  T identity;
  Op combiner;
  // This flag is taken from the initialize_to_identity property when the descriptor is made.
  bool initialize_to_identity;
};

// This trait lets code pick reduction descriptors out of a list of kernel arguments.
template <typename T>
struct is_reduction : std::false_type {};
template <typename T, typename Op>
struct is_reduction<reduction_descriptor<T, Op>> : std::true_type {};

}  // namespace detail

template <typename T, typename Op>
class reducer {
 public:
  // value_ starts at the identity, so a reducer that is never combined yields the identity.
  reducer(T identity, Op combiner) : value_(identity), identity_(identity), combiner_(combiner) {}

  reducer& combine(const T& partial) {
    // The current value is passed as the left operand and the new partial as the right.
    value_ = combiner_(value_, partial);
    return *this;
  }
  T identity() const { return identity_; }

  // Each operator exists only for its matching Op, so += on a minimum reducer does not compile.
  // The other operators follow the same rule.
  friend reducer& operator+=(reducer& r,
                             const T& x) requires(std::is_same_v<Op, plus<T>> || std::is_same_v<Op, plus<>>) {
    return r.combine(x);
  }
  friend reducer& operator*=(reducer& r, const T& x) requires(std::is_same_v<Op, multiplies<T>> ||
                                                              std::is_same_v<Op, multiplies<>>) {
    return r.combine(x);
  }
  friend reducer& operator|=(reducer& r,
                             const T& x) requires(std::is_same_v<Op, bit_or<T>> || std::is_same_v<Op, bit_or<>>) {
    return r.combine(x);
  }
  friend reducer& operator&=(reducer& r,
                             const T& x) requires(std::is_same_v<Op, bit_and<T>> || std::is_same_v<Op, bit_and<>>) {
    return r.combine(x);
  }
  friend reducer& operator++(reducer& r) requires(std::is_same_v<Op, plus<T>> || std::is_same_v<Op, plus<>>) {
    // ++ adds T(1), so it is available only for plus reducers.
    return r.combine(T(1));
  }

  const T& value() const { return value_; }  // runtime use: the partial result

 private:
  T value_;
  T identity_;
  Op combiner_;
};

// Reduction into a USM variable (or any host-visible variable) with a known identity.
template <typename T, typename Op>
requires detail::has_known_identity_v<T, Op> detail::reduction_descriptor<T, Op> reduction(
    T* variable, Op combiner, const property_list& properties = {}) {
  // The identity comes from known_identity, so the caller cannot supply one through this overload.
  return {variable, detail::known_identity<T, Op>(), combiner,
          properties.has_property<property::reduction::initialize_to_identity>()};
}

template <typename T, typename Op>
detail::reduction_descriptor<T, Op> reduction(T* variable, const T& identity, Op combiner,
                                              const property_list& properties = {}) {
  // This overload accepts any T and Op, with the caller supplying the identity.
  return {variable, identity, combiner, properties.has_property<property::reduction::initialize_to_identity>()};
}

}  // namespace sycl
