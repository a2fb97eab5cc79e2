// The runtime's own threads, which share a launch's work with the thread that launches it. A launch never waits for
// a thread that has not started on it: the launching thread can do all the work alone, and the workers that arrive
// while it is at it help. So when other programs hold the cores, a launch costs what its work costs on the threads
// that do run, not the time until every thread has been scheduled. Idle workers spin only briefly, giving the core
// to any other thread that wants it between looks, then sleep until the next launch.
#pragma once

#include <atomic>
#include <cstddef>

namespace sycl::detail {

// The threads a launch from the calling thread shares its work among: as many as an OpenMP parallel region started
// here would get (OMP_NUM_THREADS, omp_set_num_threads), or 1 inside a parallel region that may not nest another.
std::size_t launch_threads();

// One member of a launch: k is 0 for the launching thread, else the worker's own number, below the launch's size.
using member_function = void (*)(void* context, std::size_t k) noexcept;

// Calls member(context, 0) on the calling thread and member(context, k) for k in [1, members) on the workers that
// arrive before member 0 has returned, each at most once; returns when member 0 and every member that started have
// returned. Member 0 must therefore be able to do all the work alone.
void run_members(std::size_t members, member_function member, void* context);

// Above zero while tests keep the workers out of every launch, as other programs holding every core would.
inline std::atomic<int> workers_held{0};

template <typename Member>
void run_members(std::size_t members, Member& member) {
  run_members(
      members, [](void* context, std::size_t k) noexcept { (*static_cast<Member*>(context))(k); }, &member);
}

}  // namespace sycl::detail
