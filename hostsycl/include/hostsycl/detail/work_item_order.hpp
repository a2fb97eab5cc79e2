// The order in which launches run their work-items: as numbered (the default), reversed, or shuffled by a seed.
// Running them in another order shows whether a program's results depend on it. The order applies to the tasks
// of a launch (blocks of a range, work-groups of an nd-range) and to the items within each task, except the
// items of a group that reaches barriers, which keep the order of their fibers.
#pragma once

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

// Where the k-th of n things goes in the shuffle of the arrangement with the given key by the given seed: a
// bijection of [0, n). Out of line, as only reordered launches call it.
std::size_t shuffled_position(std::size_t k, std::size_t n, std::uint64_t seed, std::uint64_t key);

// One launch's order, read when the launch starts. Tasks and the items of each task are arrangements keyed by
// what they are, so that every shuffled arrangement differs: key 0 for the tasks, 1 + t for the items of task t.
class launch_order {
 public:
  launch_order() : order_(current_work_item_order()) {}

  bool keeps_numbering() const { return order_.how == work_item_order::arrangement::in_order; }

  // The task that runs k-th of a launch's tasks.
  std::ptrdiff_t task(std::ptrdiff_t k, std::ptrdiff_t tasks) const {
    return static_cast<std::ptrdiff_t>(at(static_cast<std::size_t>(k), static_cast<std::size_t>(tasks), 0));
  }

  // The item that runs k-th of the n items of the given task. Out of line, as the order of the numbering runs
  // a task's items without asking.
  std::size_t item(std::size_t k, std::size_t n, std::size_t task) const;

  // Calls run(first, last) over the items that run at places [from, n) of the given task's n items: at once when
  // the order keeps the numbering, else one item at a time.
  template <typename Run>
  void for_items(std::size_t from, std::size_t n, std::size_t task, const Run& run) const {
    if (keeps_numbering()) return run(from, n);
    for_items_reordered(from, n, task, run);
  }

 private:
  // Out of line, so that a task that runs its items in the order of their numbers stays as small as without it.
  template <typename Run>
  [[gnu::noinline]] void for_items_reordered(std::size_t from, std::size_t n, std::size_t task, const Run& run) const {
    for (std::size_t k = from; k < n; ++k) {
      const std::size_t i = item(k, n, task);
      run(i, i + 1);
    }
  }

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
    return shuffled_position(k, n, order_.seed, key);
  }

  work_item_order order_;
};

}  // namespace sycl::detail
