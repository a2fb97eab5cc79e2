// atomic_ref: atomic operations on an object in global or local memory.
#pragma once

#include <atomic>
#include <type_traits>

#include "access.hpp"
#include "group.hpp"

namespace sycl {

enum class memory_order { relaxed, acquire, release, acq_rel, seq_cst };
inline constexpr memory_order memory_order_relaxed = memory_order::relaxed;
inline constexpr memory_order memory_order_acquire = memory_order::acquire;
inline constexpr memory_order memory_order_release = memory_order::release;
inline constexpr memory_order memory_order_acq_rel = memory_order::acq_rel;
inline constexpr memory_order memory_order_seq_cst = memory_order::seq_cst;

namespace detail {
// seq_cst and any other value fall to the default.
constexpr std::memory_order to_std(memory_order order) {
  switch (order) {
    case memory_order::relaxed:
      return std::memory_order_relaxed;
    case memory_order::acquire:
      return std::memory_order_acquire;
    case memory_order::release:
      return std::memory_order_release;
    case memory_order::acq_rel:
      return std::memory_order_acq_rel;
    default:
      return std::memory_order_seq_cst;
  }
}
// A failed compare-exchange only loads, so it cannot have release semantics.
constexpr std::memory_order failure_order(memory_order order) {
  return order == memory_order::acq_rel || order == memory_order::release
             ? (order == memory_order::acq_rel ? std::memory_order_acquire : std::memory_order_relaxed)
             : to_std(order);
}
}  // namespace detail

template <typename T, memory_order DefaultOrder, memory_scope DefaultScope,
          access::address_space Space = access::address_space::generic_space>
class atomic_ref {
  static_assert(std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_pointer_v<T>,
                "atomic_ref supports integers, floating-point numbers and pointers");

 public:
  using value_type = T;
  // A load cannot have release semantics, so acq_rel becomes acquire for reads.
  static constexpr memory_order default_read_order =
      DefaultOrder == memory_order::acq_rel ? memory_order::acquire : DefaultOrder;
  // Likewise a store cannot acquire, so acq_rel becomes release for writes.
  static constexpr memory_order default_write_order =
      DefaultOrder == memory_order::acq_rel ? memory_order::release : DefaultOrder;
  static constexpr bool is_always_lock_free = std::atomic_ref<T>::is_always_lock_free;

  explicit atomic_ref(T& object) : ref_(object) {}

  T load(memory_order order = default_read_order) const { return ref_.load(detail::to_std(order)); }
  void store(T value, memory_order order = default_write_order) const { ref_.store(value, detail::to_std(order)); }
  // Returns the value given, not a fresh load.
  T operator=(T value) const {
    store(value);
    return value;
  }
  operator T() const { return load(); }

  T exchange(T value, memory_order order = DefaultOrder) const { return ref_.exchange(value, detail::to_std(order)); }

  bool compare_exchange_strong(T& expected, T desired, memory_order order = DefaultOrder) const {
    return ref_.compare_exchange_strong(expected, desired, detail::to_std(order), detail::failure_order(order));
  }
  bool compare_exchange_weak(T& expected, T desired, memory_order order = DefaultOrder) const {
    return ref_.compare_exchange_weak(expected, desired, detail::to_std(order), detail::failure_order(order));
  }

  // Also covers floating-point types, which std::atomic_ref supports for fetch_add and fetch_sub.
  T fetch_add(T operand, memory_order order = DefaultOrder) const requires(!std::is_pointer_v<T>) {
    return ref_.fetch_add(operand, detail::to_std(order));
  }
  T fetch_sub(T operand, memory_order order = DefaultOrder) const requires(!std::is_pointer_v<T>) {
    return ref_.fetch_sub(operand, detail::to_std(order));
  }
  T fetch_and(T operand, memory_order order = DefaultOrder) const requires std::is_integral_v<T> {
    return ref_.fetch_and(operand, detail::to_std(order));
  }
  T fetch_or(T operand, memory_order order = DefaultOrder) const requires std::is_integral_v<T> {
    return ref_.fetch_or(operand, detail::to_std(order));
  }
  T fetch_xor(T operand, memory_order order = DefaultOrder) const requires std::is_integral_v<T> {
    return ref_.fetch_xor(operand, detail::to_std(order));
  }
  T fetch_min(T operand, memory_order order = DefaultOrder) const requires(!std::is_pointer_v<T>) {
    // Stores operand only when it is smaller than the current value; with current 5 and operand 3
    // it stores 3 and returns 5, and with current 2 it stores nothing and returns 2.
    return update_while(order, operand, [](T current, T x) { return x < current; });
  }
  T fetch_max(T operand, memory_order order = DefaultOrder) const requires(!std::is_pointer_v<T>) {
    return update_while(order, operand, [](T current, T x) { return current < x; });
  }

  // Returns the new value, computed from the old one fetch_add returns; the object is not read
  // again.
  T operator+=(T operand) const requires(!std::is_pointer_v<T>) { return fetch_add(operand) + operand; }
  T operator-=(T operand) const requires(!std::is_pointer_v<T>) { return fetch_sub(operand) - operand; }
  T operator++(int) const requires std::is_integral_v<T> { return fetch_add(1); }
  T operator--(int) const requires std::is_integral_v<T> { return fetch_sub(1); }
  // Pre-increment returns the new value, post-increment the old.
  T operator++() const requires std::is_integral_v<T> { return fetch_add(1) + 1; }
  T operator--() const requires std::is_integral_v<T> { return fetch_sub(1) - 1; }

 private:
  // Stores operand while replaces(current, operand) holds; returns the value before.
  template <typename Replaces>
  T update_while(memory_order order, T operand, const Replaces& replaces) const {
    // The first load is relaxed; the requested order applies to the compare-exchange that stores.
    T current = ref_.load(std::memory_order_relaxed);
    // A failed compare-exchange reloads current, so the loop rechecks the condition on the latest
    // value and stops without storing once operand no longer replaces it.
    while (replaces(current, operand) &&
           !ref_.compare_exchange_weak(current, operand, detail::to_std(order), detail::failure_order(order))) {
    }
    return current;
  }

  // Refers to the object passed in, so the object must outlive this atomic_ref.
  std::atomic_ref<T> ref_;
};

}  // namespace sycl
