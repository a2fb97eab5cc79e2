// Runs kernels on the host's threads. The kernel is a template argument all the way down to the loop that calls
// it, so the compiler inlines it and can vectorise the innermost dimension.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "hostsycl/group.hpp"
#include "hostsycl/item.hpp"
#include "hostsycl/reduction.hpp"
#include "kernel_error_trap.hpp"
#include "local_memory.hpp"
#include "work_clock.hpp"
#include "work_item_order.hpp"
#include "worker_pool.hpp"

namespace sycl::detail {

// A kernel's first launch goes to the threads when it has at least this many work-items, as a kernel may do a lot
// of work per item (a row, say), or when it has no more items than threads, as its items may share the work out
// among themselves (one per thread, each taking blocks from a common counter, say: run alone first, one item would
// do it all). Any other runs its first task on the calling thread, and the rest where the time of that task says.
inline constexpr std::size_t serial_launch_limit = 256;
// Work goes to the threads when it takes at least this long on one thread, as estimated from the kernel's earlier
// launches or from the first task: well above the cost of starting and joining the threads.
inline constexpr float parallel_launch_nanoseconds = 20000.0f;
// Once a kernel's cost is known, a thread takes about this much of its work at a time at most, so that a thread
// slowed down by the system holds back the end of a launch by no more, whatever the work per item.
inline constexpr float task_take_nanoseconds = 20000.0f;

// Where a launch runs: on the calling thread, on the threads, or first one task on the calling thread, which
// shows whether the others are worth the threads.
enum class launch_mode { serial, parallel, probe };

// The time one work-item of a kernel takes, learnt from its launches.
template <typename Kernel>
class launch_cost {
 public:
  static launch_mode mode(std::size_t items) {
    const float per_item = nanoseconds_per_item_.load(std::memory_order_relaxed);
    if (per_item < 0.0f) {
      const bool one_per_thread = items > 1 && items <= launch_threads();
      return items >= serial_launch_limit || one_per_thread ? launch_mode::parallel : launch_mode::probe;
    }
    const bool worth_threads = items > 1 && static_cast<float>(items) * per_item >= parallel_launch_nanoseconds;
    return worth_threads ? launch_mode::parallel : launch_mode::serial;
  }

  // The time of one work-item on one thread; negative until measured.
  static float nanoseconds_per_item() { return nanoseconds_per_item_.load(std::memory_order_relaxed); }

  // Runs launch(mode), which returns the time its threads spent on the work, and learns from that time, unless
  // the launch failed (its time is then the error's).
  template <typename Launch>
  static void run(std::size_t items, const kernel_error_trap& trap, const Launch& launch) {
    const float busy = launch(mode(items));
    if (items == 0 || trap.failed()) return;
    const float measured = busy / static_cast<float>(items);
    // A load and a store, not a compare-and-swap loop on every launch: when launches of the kernel from two host
    // threads learn at the same time, one lesson may be lost, which only slows the learning.
    const float previous = nanoseconds_per_item_.load(std::memory_order_relaxed);
    nanoseconds_per_item_.store(previous < 0.0f ? measured : 0.5f * (previous + measured), std::memory_order_relaxed);
  }

 private:
  static inline std::atomic<float> nanoseconds_per_item_{-1.0f};  // negative until measured
};
// The unit of work a thread takes is a block of a range's innermost dimension: at most this many items, small
// enough that every thread gets several blocks, and no longer than a take when the kernel's cost is known.
inline constexpr std::size_t max_block_items = 16384;
inline constexpr std::size_t blocks_per_thread = 8;

// How many tasks of task_nanoseconds each (not known when not positive) make a take.
inline std::size_t tasks_per_take(float task_nanoseconds) {
  if (!(task_nanoseconds > 0.0f)) return max_block_items;
  return static_cast<std::size_t>(
      std::clamp(task_take_nanoseconds / task_nanoseconds, 1.0f, static_cast<float>(max_block_items)));
}

inline std::size_t range_block_items(std::size_t items, std::size_t inner, float item_nanoseconds) {
  const std::size_t threads = launch_threads();
  const std::size_t even_share = (items + threads * blocks_per_thread - 1) / (threads * blocks_per_thread);
  return std::max<std::size_t>(1, std::min({even_share, tasks_per_take(item_nanoseconds), inner}));
}

// The per-thread partial results of a launch's reductions, and their combination into the targets.
template <typename... Reductions>
class reduction_set {
 public:
  using reducers = std::tuple<reducer<decltype(Reductions::identity), decltype(Reductions::combiner)>...>;

  explicit reduction_set(const Reductions&... reductions) : descriptors_(reductions...), totals_(fresh()) {}

  reducers fresh() const {
    return std::apply(
        [](const auto&... d) {
          return reducers(reducer<decltype(d.identity), decltype(d.combiner)>(d.identity, d.combiner)...);
        },
        descriptors_);
  }

  // Adds one thread's partial results; called by every thread of a launch in turn.
  void merge(const reducers& partial) { merge_each(partial, std::index_sequence_for<Reductions...>{}); }

  void write_results() { write_each(std::index_sequence_for<Reductions...>{}); }

 private:
  template <std::size_t... I>
  void merge_each(const reducers& partial, std::index_sequence<I...>) {
    (std::get<I>(totals_).combine(std::get<I>(partial).value()), ...);
  }
  template <std::size_t... I>
  void write_each(std::index_sequence<I...>) {
    (write_one(std::get<I>(descriptors_), std::get<I>(totals_).value()), ...);
  }
  template <typename Descriptor, typename T>
  static void write_one(const Descriptor& d, const T& total) {
    *d.target = d.initialize_to_identity ? total : d.combiner(*d.target, total);
  }

  std::tuple<Reductions...> descriptors_;
  reducers totals_;
};

// One thread's part of a launch's tasks, in chunks: those from front to back not yet taken, both in one word so
// that the owner taking from the front and a helper taking from the back agree on who takes the last; and the
// time the thread spent on tasks.
class alignas(64) task_share {
 public:
  void assign(std::uint32_t front, std::uint32_t back) { bounds_.store(pack(front, back), std::memory_order_relaxed); }

  // The owner's next chunk, from the front, or nothing when the share is done.
  std::optional<std::uint32_t> take_front() {
    std::uint64_t bounds = bounds_.load(std::memory_order_relaxed);
    while (front(bounds) < back(bounds))
      if (bounds_.compare_exchange_weak(bounds, pack(front(bounds) + 1, back(bounds)), std::memory_order_relaxed))
        return front(bounds);
    return std::nullopt;
  }

  // The chunks not yet taken.
  std::uint32_t left() const { return left(bounds_.load(std::memory_order_relaxed)); }

  // A helper's chunk, from the back, so that the owner's front stays its own. Even the last: an owner that the
  // system has descheduled must not hold the launch back.
  std::optional<std::uint32_t> take_back() {
    std::uint64_t bounds = bounds_.load(std::memory_order_relaxed);
    while (left(bounds) > 0)
      if (bounds_.compare_exchange_weak(bounds, pack(front(bounds), back(bounds) - 1), std::memory_order_relaxed))
        return back(bounds) - 1;
    return std::nullopt;
  }

  float busy_nanoseconds = 0.0f;

 private:
  static std::uint64_t pack(std::uint32_t front, std::uint32_t back) { return std::uint64_t{back} << 32 | front; }
  static std::uint32_t front(std::uint64_t bounds) { return static_cast<std::uint32_t>(bounds); }
  static std::uint32_t back(std::uint64_t bounds) { return static_cast<std::uint32_t>(bounds >> 32); }
  static std::uint32_t left(std::uint64_t bounds) { return back(bounds) - front(bounds); }

  std::atomic<std::uint64_t> bounds_;
};

// The number of members of the launch whose tasks the calling thread runs: 1 for a launch on the calling thread alone.
// Tests read it from their kernels.
inline thread_local std::size_t running_launch_members = 1;

// Runs task(t) for t in [0, count), in the launch's order, as mode says: shared out among the members of a launch
// (the calling thread and the runtime's workers), on the calling thread, or the first task on the calling thread and
// the others as its time says; a task takes about task_nanoseconds (not known when not positive). Each member first
// calls setup(its reducers) for its task function; a setup that throws leaves the tasks that member takes undone
// and fails the launch (an exception must not leave a member). Each member's reducers are merged at the end.
// Returns the time the members spent on tasks, added up: the launch's cost on one thread, without the cost of
// sharing the work out.
template <typename Setup, typename... Reductions>
float run_tasks(launch_mode mode, std::ptrdiff_t count, float task_nanoseconds, const launch_order& order,
                reduction_set<Reductions...>& reductions, kernel_error_trap& trap, const Setup& setup) {
  using reducers = typename reduction_set<Reductions...>::reducers;
  const auto run_share = [&](auto&& for_each_task) {
    reducers mine = reductions.fresh();
    std::optional<decltype(setup(mine))> task;
    try {
      task.emplace(setup(mine));
    } catch (...) {
      trap.capture();
    }
    for_each_task([&](std::ptrdiff_t t) {
      if (task) (*task)(order.task(t, count));
    });
    return mine;
  };
  std::ptrdiff_t first = 0;  // of the tasks for the threads
  float here = 0.0f;         // time spent on tasks on the calling thread
  if (mode != launch_mode::parallel) {
    running_launch_members = 1;
    const work_timer timer;
    bool finished = true;
    reductions.merge(run_share([&](const auto& run) {
      std::ptrdiff_t t = 0;
      if (mode == launch_mode::probe && count > 1) {
        run(t++);
        const float others = timer.elapsed_nanoseconds() * static_cast<float>(count - 1);
        if (!trap.failed() && others >= parallel_launch_nanoseconds) {
          finished = false;
          return;
        }
      }
      for (; t < count; ++t) run(t);
    }));
    here = timer.elapsed_nanoseconds();
    if (finished) return here;
    first = 1;
    task_nanoseconds = here;
  }
  // Each member of the launch owns an equal share of the tasks, in order, and takes it a chunk at a time from its
  // front; a member done with its own share helps the others, taking chunks from the back of what they have left.
  // Each launch over the same data thus gives each part to the same thread, whose caches still hold it, even when a
  // thread starts late: the helpers take the end of its share, never the front it is working on, and the threads
  // still finish together. A worker that never arrives leaves its whole share to the others.
  const auto threads = static_cast<std::ptrdiff_t>(launch_threads());
  const std::ptrdiff_t tasks = count - first;
  const auto take = static_cast<std::ptrdiff_t>(tasks_per_take(task_nanoseconds));
  // Chunks are numbered in 32 bits.
  const std::ptrdiff_t chunk = std::max(std::clamp<std::ptrdiff_t>(tasks / (threads * blocks_per_thread), 1, take),
                                        tasks / std::numeric_limits<std::int32_t>::max() + 1);
  const std::ptrdiff_t chunks = (tasks + chunk - 1) / chunk;
  const std::unique_ptr<task_share[]> shares(new task_share[static_cast<std::size_t>(threads)]);
  const auto share_start = [&](std::ptrdiff_t t) { return static_cast<std::uint32_t>(chunks * t / threads); };
  for (std::ptrdiff_t t = 0; t < threads; ++t) shares[t].assign(share_start(t), share_start(t + 1));
  std::mutex merging;
  auto member = [&](std::size_t k) {
    running_launch_members = static_cast<std::size_t>(threads);
    const auto own = static_cast<std::ptrdiff_t>(k);
    float busy = 0.0f;
    const reducers mine = run_share([&](const auto& run) {
      const auto run_chunk = [&](std::uint32_t c) {
        // Only the tasks count: finding them is the cost of sharing the work out, not of the work.
        const work_timer timer;
        const std::ptrdiff_t begin = first + static_cast<std::ptrdiff_t>(c) * chunk;
        for (std::ptrdiff_t t = begin; t < std::min(begin + chunk, count); ++t) run(t);
        busy += timer.elapsed_nanoseconds();
      };
      while (const std::optional<std::uint32_t> c = shares[own].take_front()) run_chunk(*c);
      // Then the back of the share with the most left, until none has any.
      for (;;) {
        task_share* neediest = nullptr;
        std::uint32_t most = 0;
        for (std::ptrdiff_t next = 1; next < threads; ++next) {
          task_share& other = shares[(own + next) % threads];
          if (const std::uint32_t left = other.left(); left > most) {
            neediest = &other;
            most = left;
          }
        }
        if (neediest == nullptr) break;
        if (const std::optional<std::uint32_t> c = neediest->take_back()) run_chunk(*c);
      }
    });
    if (sizeof...(Reductions) > 0) {
      const std::lock_guard lock(merging);
      reductions.merge(mine);
    }
    shares[own].busy_nanoseconds = busy;
    // Kernels may write with streaming stores, which only a fence orders: each member's reach memory before the
    // launch ends.
    std::atomic_thread_fence(std::memory_order_seq_cst);
  };
  run_members(static_cast<std::size_t>(threads), member);
  float busy = here;
  for (std::ptrdiff_t t = 0; t < threads; ++t) busy += shares[t].busy_nanoseconds;
  return busy;
}

// After a launch: its error becomes asynchronous, or its reductions reach their targets.
template <typename... Reductions>
void finish_launch(kernel_error_trap& trap, reduction_set<Reductions...>& reductions) {
  trap.post_if_failed();
  if (!trap.failed()) reductions.write_results();
}

template <int Dims, typename Kernel, typename... Reductions>
void run_range(const range<Dims>& extent, const Kernel& kernel, const Reductions&... reduction_descriptors) {
  const std::size_t inner = extent[Dims - 1];
  const float item_nanoseconds = launch_cost<Kernel>::nanoseconds_per_item();
  const std::size_t block = range_block_items(extent.size(), inner, item_nanoseconds);
  const std::size_t blocks_per_row = (inner + block - 1) / block;
  const auto tasks = static_cast<std::ptrdiff_t>(inner == 0 ? 0 : extent.size() / inner * blocks_per_row);

  const launch_order order;
  reduction_set<Reductions...> reductions(reduction_descriptors...);
  kernel_error_trap trap;
  launch_cost<Kernel>::run(extent.size(), trap, [&](launch_mode mode) {
    const float task_nanoseconds = item_nanoseconds * static_cast<float>(block);
    return run_tasks(mode, tasks, task_nanoseconds, order, reductions, trap, [&](auto& reducers) {
      return [&](std::ptrdiff_t task) {
        if (trap.failed()) return;
        const std::size_t row = static_cast<std::size_t>(task) / blocks_per_row;
        const std::size_t begin = static_cast<std::size_t>(task) % blocks_per_row * block;
        const std::size_t end = begin + block < inner ? begin + block : inner;
        id<Dims> index;
        std::size_t rest = row;
        for (int d = Dims - 2; d >= 0; --d) {
          index[d] = rest % extent[d];
          rest /= extent[d];
        }
        try {
          std::apply(
              [&](auto&... r) {
                // The one loop that calls the kernel: items [begin + first, begin + last) of the row, in order. It
                // works on copies, which stay in registers however the reordered path uses the originals.
                order.for_items(0, end - begin, static_cast<std::size_t>(task),
                                [&](std::size_t first, std::size_t last) {
                                  id<Dims> at = index;
                                  for (std::size_t i = begin + first, stop = begin + last; i < stop; ++i) {
                                    at[Dims - 1] = i;
                                    kernel(item<Dims>(at, extent), r...);
                                  }
                                });
              },
              reducers);
        } catch (...) {
          trap.capture();
        }
      };
    });
  });
  finish_launch(trap, reductions);
}

// Calls f(local_id) for every local id of a group, the last dimension fastest.
template <int Dims, typename F>
inline void for_each_local_id(const range<Dims>& local, const F& f) {
  if constexpr (Dims == 1) {
    for (std::size_t i = 0; i < local[0]; ++i) f(id<1>(i));
  } else if constexpr (Dims == 2) {
    for (std::size_t i = 0; i < local[0]; ++i)
      for (std::size_t j = 0; j < local[1]; ++j) f(id<2>(i, j));
  } else {
    for (std::size_t i = 0; i < local[0]; ++i)
      for (std::size_t j = 0; j < local[1]; ++j)
        for (std::size_t k = 0; k < local[2]; ++k) f(id<3>(i, j, k));
  }
}

// One thread's view of an nd-range launch: its copy of the kernel (bound to its local memory), its reducers
// and the group it is running.
template <int Dims, typename Kernel, typename Reducers>
struct group_runner {
  const Kernel& kernel;
  const nd_range<Dims>& extent;
  Reducers& reducers;
  id<Dims> group_id;

  void run_item(const id<Dims>& local_id) {
    std::apply([&](auto&... r) { kernel(nd_item<Dims>(group_id, local_id, extent), r...); }, reducers);
  }

  // Entry of a work-item fiber.
  static void run_item_by_number(void* runner, std::size_t local_linear_id) {
    auto& self = *static_cast<group_runner*>(runner);
    self.run_item(delinearize(local_linear_id, self.extent.get_local_range()));
  }

  // The items at places [from, group size) of the group in the launch's order, one at a time: those after a
  // probed item, or every item of a reordered group. Out of line, away from the loop of the usual group.
  [[gnu::noinline]] void run_items(const launch_order& order, std::size_t from) {
    const range<Dims> local = extent.get_local_range();
    order.for_items(from, local.size(), linear_index(group_id, extent.get_group_range()),
                    [&](std::size_t first, std::size_t last) {
                      for (std::size_t i = first; i < last; ++i) run_item(delinearize(i, local));
                    });
  }
};

// A group whose kernel reaches no barrier: its items in order, all state in locals so that the loop vectorises.
template <int Dims, typename Kernel, typename... Reducers>
void run_plain_group(const Kernel& kernel, const nd_range<Dims> extent, const id<Dims> group_id,
                     Reducers&... reducers) {
  for_each_local_id(extent.get_local_range(),
                    [&](const id<Dims>& local_id) { kernel(nd_item<Dims>(group_id, local_id, extent), reducers...); });
}

enum class barrier_use : int { unknown, none, used };

template <int Dims, typename Kernel, typename... Reductions>
void run_nd_range(const nd_range<Dims>& extent, const Kernel& kernel, std::size_t local_bytes,
                  const Reductions&... reduction_descriptors) {
  const range<Dims> groups = extent.get_group_range();
  const range<Dims> local = extent.get_local_range();
  const std::ptrdiff_t group_count = static_cast<std::ptrdiff_t>(groups.size());
  const std::size_t group_size = local.size();

  const launch_order order;
  reduction_set<Reductions...> reductions(reduction_descriptors...);
  kernel_error_trap trap;
  // All items of a group reach the same barriers, so the first item tells for the whole launch.
  std::atomic<barrier_use> launch_barriers{barrier_use::unknown};

  launch_cost<Kernel>::run(extent.get_global_range().size(), trap, [&](launch_mode mode) {
    const float group_nanoseconds = launch_cost<Kernel>::nanoseconds_per_item() * static_cast<float>(group_size);
    return run_tasks(mode, group_count, group_nanoseconds, order, reductions, trap, [&](auto& reducers) {
      using runner_type = group_runner<Dims, Kernel, std::remove_reference_t<decltype(reducers)>>;
      std::byte* arena = local_bytes > 0 ? local_memory_arena(local_bytes) : nullptr;
      return [&, bound = bind_local_memory(kernel, arena),
              barriers = launch_barriers.load(std::memory_order_relaxed)](std::ptrdiff_t g) mutable {
        if (trap.failed()) return;
        const auto group = static_cast<std::size_t>(g);
        runner_type runner{bound, extent, reducers, delinearize(group, groups)};
        try {
          if (barriers == barrier_use::unknown) barriers = launch_barriers.load(std::memory_order_relaxed);
          std::size_t probed = group_size;  // none
          if (barriers == barrier_use::unknown) {
            probed = order.item(0, group_size, group);
            const bool suspended = work_group_fibers::probe_item(&runner_type::run_item_by_number, &runner, probed);
            barriers = suspended ? barrier_use::used : barrier_use::none;
            launch_barriers.store(barriers, std::memory_order_relaxed);
          }
          if (barriers == barrier_use::used)
            work_group_fibers::run_group(&runner_type::run_item_by_number, &runner, group_size, probed);
          else if (probed == group_size && order.keeps_numbering())
            std::apply([&](auto&... r) { run_plain_group(bound, extent, runner.group_id, r...); }, reducers);
          else
            runner.run_items(order, probed < group_size ? 1 : 0);
        } catch (...) {
          trap.capture();
        }
      };
    });
  });
  finish_launch(trap, reductions);
}

}  // namespace sycl::detail
