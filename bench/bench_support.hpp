// Pieces the module benchmarks share: the CPU queue and the thread count a benchmark runs on.
#pragma once

#include <benchmark/benchmark.h>
#include <omp.h>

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
