/*
 * Records OpenMP's current maximum thread count, sets the requested count, and puts the recorded
 * count back on destruction.
 */
#include "tests/support/thread_count_guard.hpp"

#include <omp.h>

namespace test_support {

thread_count_guard::thread_count_guard(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }

thread_count_guard::~thread_count_guard() { omp_set_num_threads(previous_); }

}  // namespace test_support
