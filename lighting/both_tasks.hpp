// Two host tasks run at once and always both joined.
#pragma once

#include <exception>
#include <future>

namespace lighting {

// Runs first and second at the same time, each on a thread of its own, and returns once both have ended. When
// either throws, the exception is rethrown after both have ended, the first task's when both throw: no task
// outlives the call.
template <typename First, typename Second>
void run_both(const First& first, const Second& second) {
  std::future<void> first_task = std::async(std::launch::async, first);
  std::future<void> second_task = std::async(std::launch::async, second);
  std::exception_ptr failure;
  try {
    first_task.get();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    second_task.get();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace lighting
