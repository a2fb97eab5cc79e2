// Runs the code in its scope on a given number of the runtime's threads.
#pragma once

namespace test_support {

// Sets the thread count for as long as it lives, then restores the count it found.
class thread_count_guard {
 public:
  explicit thread_count_guard(int threads);
  ~thread_count_guard();
  thread_count_guard(const thread_count_guard&) = delete;
  thread_count_guard& operator=(const thread_count_guard&) = delete;

 private:
  int previous_;
};

}  // namespace test_support
