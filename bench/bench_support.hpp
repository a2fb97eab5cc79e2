// Pieces the benchmarks share: the CPU queue, the thread count a benchmark runs on, and the machine's copy
// bandwidth, the bound of the benchmarks that stream grids.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/async_errors.hpp"

inline sycl::queue cpu_queue() {
  return sycl::queue(sycl::cpu_selector_v, queue_async_handler{}, sycl::property::queue::in_order{});
}

// Runs the benchmark on state.range(0) threads, all for 0.
class thread_count {
 public:
  explicit thread_count(const benchmark::State& state) : all_(omp_get_max_threads()) {
    omp_set_num_threads(threads(state));
  }
  ~thread_count() { omp_set_num_threads(all_); }
  thread_count(const thread_count&) = delete;
  thread_count& operator=(const thread_count&) = delete;

  int threads(const benchmark::State& state) const {
    return state.range(0) == 0 ? all_ : static_cast<int>(state.range(0));
  }

 private:
  int all_;
};

// A copy with all threads between two arrays of 256 MiB, too large for the caches, so that its bytes come from
// memory and go back to it. It runs on the runtime's threads, as the benchmarks it bounds do: no other team of threads
// then waits for work beside them.
class memory_copy {
 public:
  static constexpr std::size_t floats = std::size_t{1} << 26;
  static constexpr double bytes = 2.0 * floats * sizeof(float);  // each copy reads and writes every byte

  void run() {
    constexpr std::size_t block = 4096;
    const float* from = source_.data();
    float* to = destination_.data();
    queue_.parallel_for(sycl::range<1>(floats / block), [=](sycl::id<1> b) {
      std::memcpy(to + b[0] * block, from + b[0] * block, block * sizeof(float));
    });
    queue_.wait();
    benchmark::ClobberMemory();
  }

 private:
  sycl::queue queue_ = cpu_queue();
  std::vector<float> source_ = std::vector<float>(floats, 1.0f);
  std::vector<float> destination_ = std::vector<float>(floats, 0.0f);
};

// The bound: the mean seconds per byte read or written over several copies, measured now.
inline double copy_seconds_per_byte() {
  memory_copy copy;
  copy.run();
  constexpr int copies = 10;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < copies; ++i) copy.run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds / (copies * memory_copy::bytes);
}

// The copy bandwidth as a benchmark of its own, printed next to the benchmarks it bounds.
inline void BM_CopyBandwidth(benchmark::State& state) {
  memory_copy copy;
  for (auto _ : state) copy.run();
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * memory_copy::bytes));
}

// Times run() once per iteration and reports the mean as a multiple of copying bytes_moved, with the bound
// measured just before.
template <typename Run>
void against_copy_bound(benchmark::State& state, double bytes_moved, const Run& run) {
  const double bound = copy_seconds_per_byte() * bytes_moved;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["times_copy_bound"] = seconds / static_cast<double>(state.iterations()) / bound;
  state.SetBytesProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * bytes_moved));
}

// The walk steps of a drainage module's run (a flow or colour transport object, not yet run): every recorded
// position is a visit, so the visits of every batch add up to them. Runs the object.
template <typename Module>
double walk_steps_of_run(Module& run) {
  double steps = 0.0;
  run.batch_walked = [&](sycl::buffer<std::uint32_t, 2>& visits) {
    const sycl::host_accessor counts{visits, sycl::read_only};
    steps += std::accumulate(counts.data(), counts.data() + counts.size(), 0.0);
  };
  run.process();
  return steps;
}

// A drainage benchmark's rates: cells and walk steps per second over the iterations run, and its thread count.
inline void report_walk_rates(benchmark::State& state, const thread_count& threads, double cells_per_run,
                              double steps_per_run) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["cells"] = benchmark::Counter(runs * cells_per_run, benchmark::Counter::kIsRate);
  state.counters["walk_steps"] = benchmark::Counter(runs * steps_per_run, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(threads.threads(state)) + " threads");
}
