// The clock by which the executor times the work of its tasks, to learn what a kernel costs. It is the steady
// clock, unless tests have switched to simulated work: each thread then has a clock of its own that moves only
// when a work-item says how long it worked, so that what the runtime learns follows from that work alone.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sycl::detail {

// Above zero while simulated work is on.
inline std::atomic<int> simulated_work_scopes{0};
// The calling thread's simulated clock.
inline thread_local std::int64_t simulated_work_nanoseconds = 0;

// Times one stretch of work on the calling thread, on the clock that was in use when it started.
class work_timer {
 public:
  work_timer() : simulated_(simulated_work_scopes.load(std::memory_order_relaxed) > 0), start_(now()) {}

  float elapsed_nanoseconds() const { return static_cast<float>(now() - start_); }

 private:
  std::int64_t now() const {
    if (simulated_) return simulated_work_nanoseconds;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  bool simulated_;
  std::int64_t start_;
};

}  // namespace sycl::detail
