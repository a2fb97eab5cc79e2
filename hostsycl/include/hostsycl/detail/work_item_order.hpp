// The order in which launches run their work-items: as numbered (the default), reversed, or shuffled by a seed.
// Running them in another order shows whether a program's results depend on it. The order applies to the tasks
// of a launch (blocks of a range, work-groups of an nd-range) and to the items within each task, except the
// items of a group that reaches barriers, which keep the order of their fibers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sycl::detail {

struct work_item_order {
  enum class arrangement : std::uint8_t { in_order, reversed, shuffled };
  arrangement how = arrangement::in_order;
  std::uint64_t seed = 0;  // of a shuffle

  static constexpr work_item_order in_order() { return {}; }
  static constexpr work_item_order reversed() { return {arrangement::reversed, 0}; }
  static constexpr work_item_order shuffled(std::uint64_t seed) { return {arrangement::shuffled, seed}; }
  friend bool operator==(const work_item_order&, const work_item_order&) = default;
};

// A value of HOSTSYCL_WORK_ITEM_ORDER: "reversed", "shuffled" (seed 0) or "shuffled:<seed>"; nothing for any
// other text.
std::optional<work_item_order> parse_work_item_order(std::string_view text);

// The order of the launches that start now: the one set for tests, else HOSTSYCL_WORK_ITEM_ORDER's, read once.
work_item_order current_work_item_order();

// Sets the order of later launches; nothing gives them the environment's again. Returns the previous setting.
std::optional<work_item_order> set_work_item_order(std::optional<work_item_order> order);

// A bijection of [0, n) picked by key: a keyed permutation of the smallest power-of-two range that holds n,
// applied again while it lands outside [0, n) (the cycle through k comes back inside, so this ends).
inline std::size_t shuffled_position(std::size_t k, std::size_t n, std::uint64_t key) {
  const std::uint64_t mask = std::bit_ceil(static_cast<std::uint64_t>(n)) - 1;
  const int half = std::bit_width(mask) / 2 + 1;
  std::uint64_t x = k;
  do {
    // Each step maps [0, mask] onto itself one to one: xor with a constant, multiplication by an odd number
    // modulo a power of two, xor with a right shift.
    for (int round = 0; round < 3; ++round) {
      x = (x ^ std::rotr(key, 21 * round)) & mask;
      x = (x * 0x9e3779b97f4a7c15ull) & mask;
      x ^= x >> half;
    }
  } while (x >= n);
  return static_cast<std::size_t>(x);
}

// One launch's order, read when the launch starts. Tasks and the items of each task are arrangements keyed by
// what they are, so that every shuffled arrangement differs: key 0 for the tasks, 1 + t for the items of task t.
class launch_order {
 public:
  launch_order() : order_(current_work_item_order()), key_(mix(order_.seed)) {}

  bool keeps_numbering() const { return order_.how == work_item_order::arrangement::in_order; }

  // The task that runs k-th of a launch's tasks.
  std::ptrdiff_t task(std::ptrdiff_t k, std::ptrdiff_t tasks) const {
    return static_cast<std::ptrdiff_t>(at(static_cast<std::size_t>(k), static_cast<std::size_t>(tasks), 0));
  }

  // The item that runs k-th of the n items of the given task.
  std::size_t item(std::size_t k, std::size_t n, std::size_t task) const { return at(k, n, task + 1); }

  // Calls run(first, last) over the items that run at places [from, n) of the given task's n items: at once when
  // the order keeps the numbering, else one item at a time.
  template <typename Run>
  void for_items(std::size_t from, std::size_t n, std::size_t task, const Run& run) const {
    if (keeps_numbering()) return run(from, n);
    for (std::size_t k = from; k < n; ++k) {
      const std::size_t i = item(k, n, task);
      run(i, i + 1);
    }
  }

 private:
  // The thing that comes k-th of n in the arrangement with the given key.
  std::size_t at(std::size_t k, std::size_t n, std::uint64_t key) const {
    switch (order_.how) {
      case work_item_order::arrangement::in_order:
        return k;
      case work_item_order::arrangement::reversed:
        return n - 1 - k;
      case work_item_order::arrangement::shuffled:
        break;
    }
    return shuffled_position(k, n, mix(key_ ^ key));
  }

  static std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
  }

  work_item_order order_;
  std::uint64_t key_;
};

}  // namespace sycl::detail
