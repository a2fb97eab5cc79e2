// Launches shared out among the runtime's threads: none waits for a thread that does not arrive, none is done by more
// threads than it is shared among, and the host's OpenMP settings give the thread count.
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <omp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "hostsycl_test_support.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace {

using namespace hostsycl_test;
using hostsycl::testing::simulated_work_clock;
using namespace std::chrono_literals;

class WorkerPoolTest : public runtime_test {
 protected:
  error_log log;
  sycl::queue q{host_device(), log.handler()};
  // Declared work makes every launch below worth the threads, whatever the machine's speed.
  simulated_work_clock clock;
};

// The threads that ran a launch's items, and the thread count each item saw its launch shared among.
struct launch_threads_seen {
  std::mutex mutex;
  std::set<std::thread::id> ids;
  std::set<std::size_t> shared_among;

  void record() {
    const std::lock_guard lock(mutex);
    ids.insert(std::this_thread::get_id());
    shared_among.insert(hostsycl::testing::threads_of_running_launch());
  }
};

// With every worker held back, as when other programs hold all the cores, the launching thread does the whole of
// launches shared out among four threads: every index once, reductions whole, groups through their barriers, large
// copies.
TEST_F(WorkerPoolTest, LaunchesFinishOnTheLaunchingThreadWhenNoWorkerArrives) {
  const thread_count_guard four(4);
  const hostsycl::testing::held_workers held;
  constexpr std::size_t n = std::size_t{1} << 16, group = 64;
  launch_threads_seen seen;
  auto visits = shared_array<std::uint32_t>(q, n, 0u);
  auto sums = shared_array<std::uint64_t>(q, n / group + 1, 0u);
  std::uint32_t* v = visits.get();
  std::uint64_t* group_sums = sums.get();
  std::uint64_t* total = group_sums + n / group;

  q.parallel_for(sycl::range<1>(n), sycl::reduction(total, sycl::plus<std::uint64_t>()),
                 [=, &seen](sycl::item<1> it, auto& sum) {
                   simulated_work_clock::advance(1us);
                   seen.record();
                   ++v[it.get_linear_id()];
                   sum += it.get_linear_id();
                 });
  q.submit([&](sycl::handler& cgh) {
    sycl::local_accessor<std::uint64_t, 1> ids(sycl::range<1>(group), cgh);
    cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(n), sycl::range<1>(group)), [=, &seen](sycl::nd_item<1> it) {
      simulated_work_clock::advance(1us);
      seen.record();
      ids[it.get_local_id(0)] = it.get_global_id(0);
      it.barrier();
      if (it.get_local_id(0) == 0)
        group_sums[it.get_group(0)] = std::accumulate(&ids[0], &ids[0] + group, std::uint64_t{0});
    });
  });
  const std::vector<std::byte> from(std::size_t{8} << 20, std::byte{7});
  std::vector<std::byte> to(from.size());
  q.memcpy(to.data(), from.data(), from.size());
  q.wait_and_throw();

  EXPECT_EQ(seen.ids, std::set{std::this_thread::get_id()});
  EXPECT_EQ(seen.shared_among, std::set<std::size_t>{4});
  EXPECT_EQ(std::count(v, v + n, 1u), static_cast<std::ptrdiff_t>(n));
  EXPECT_EQ(*total, std::uint64_t{n} * (n - 1) / 2);
  for (std::size_t g = 0; g < n / group; ++g)
    ASSERT_EQ(group_sums[g], group * (g * group) + group * (group - 1) / 2) << "group " << g;
  EXPECT_EQ(to, from);
  EXPECT_EQ(log.calls, 0);
}

// After launches on eight threads have started seven workers, a launch shared among two is done by two at most.
TEST_F(WorkerPoolTest, LaunchesUseNoMoreThreadsThanTheyAreSharedAmong) {
  for (const int threads : {8, 2, 1}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const thread_count_guard count(threads);
    launch_threads_seen seen;
    for (int launch = 0; launch < 4; ++launch)
      q.parallel_for(sycl::range<1>(4096), [&seen](sycl::id<1>) {
        simulated_work_clock::advance(10us);
        seen.record();
      });
    q.wait();
    EXPECT_LE(seen.ids.size(), static_cast<std::size_t>(threads));
    EXPECT_EQ(seen.shared_among, std::set<std::size_t>{static_cast<std::size_t>(threads)});
  }
}

// A launch from inside a host's parallel region is shared among as many threads as a parallel region nested there
// would get: the launching thread alone unless the host lets regions nest.
TEST_F(WorkerPoolTest, LaunchesInsideAHostsParallelRegionNestAsItsRegionsWould) {
  const thread_count_guard four(4);
  const int levels = omp_get_max_active_levels();
  for (const int allowed : {1, 2}) {
    SCOPED_TRACE(std::to_string(allowed) + " active levels allowed");
    omp_set_max_active_levels(allowed);
    launch_threads_seen seen;
#pragma omp parallel num_threads(2)
#pragma omp master
    q.parallel_for(sycl::range<1>(4096), [&seen](sycl::id<1>) {
      simulated_work_clock::advance(10us);
      seen.record();
    });
    q.wait();
    EXPECT_EQ(seen.shared_among, std::set<std::size_t>{allowed == 1 ? 1u : 4u});
  }
  omp_set_max_active_levels(levels);
}

// More host threads launch at once than launches can share the workers: each launch still visits every index once.
TEST_F(WorkerPoolTest, ManyHostThreadsLaunchingAtOnceEachGetEveryIndexOnce) {
  constexpr int host_threads = 12, launches = 20;
  constexpr std::size_t n = 20000;
  std::vector<std::vector<std::uint32_t>> visits(host_threads, std::vector<std::uint32_t>(n));
  std::vector<std::thread> hosts;
  for (int h = 0; h < host_threads; ++h)
    hosts.emplace_back([&, h] {
      sycl::queue own{host_device()};
      std::uint32_t* v = visits[h].data();
      for (int l = 0; l < launches; ++l)
        own.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) {
          simulated_work_clock::advance(1us);
          global_atomic<std::uint32_t>(v[i]).fetch_add(1u);
        });
      own.wait();
    });
  for (std::thread& host : hosts) host.join();
  for (int h = 0; h < host_threads; ++h)
    EXPECT_EQ(std::count(visits[h].begin(), visits[h].end(), std::uint32_t{launches}), static_cast<std::ptrdiff_t>(n))
        << "host thread " << h;
}

// AddressSanitizer's allocator keeps no lock across fork: a child forked while a worker the parent just started is
// still setting itself up can allocate nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool fork_keeps_the_allocator = false;
#else
constexpr bool fork_keeps_the_allocator = true;
#endif
#else
constexpr bool fork_keeps_the_allocator = true;
#endif

// Runs passes() in a child of fork and expects it to return true there.
template <typename Check>
void expect_in_child_of_fork(const Check& passes) {
  const pid_t child = fork();
  if (child == 0) std::exit(passes() ? 0 : 1);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A host that forks after launches have started the workers: the child, which has none of them, still shares its
// launches out, and exits without waiting for the parent's workers.
TEST_F(WorkerPoolTest, AChildOfForkLaunchesAndExits) {
  if (!fork_keeps_the_allocator) GTEST_SKIP() << "AddressSanitizer's allocator does not survive fork beside threads";
  const thread_count_guard four(4);
  constexpr std::size_t n = 4096;
  const auto count_visits = [&](sycl::queue& queue) {
    std::vector<std::uint32_t> visits(n);
    std::uint32_t* v = visits.data();
    queue.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) {
      simulated_work_clock::advance(10us);
      global_atomic<std::uint32_t>(v[i]).fetch_add(1u);
    });
    queue.wait();
    return std::count(visits.begin(), visits.end(), 1u);
  };
  ASSERT_EQ(count_visits(q), n);
  expect_in_child_of_fork([&] {
    sycl::queue own{host_device()};
    return count_visits(own) == n;
  });
}

// How the calling thread is scheduled: its policy, its nice value, and the length of its turns on a core in
// nanoseconds where the kernel shows them (0 where it does not).
struct scheduling {
  int policy = sched_getscheduler(0);
  int nice = getpriority(PRIO_PROCESS, 0);
  long long turn = read_turn();

  static long long read_turn() {
    std::ifstream sched("/proc/thread-self/sched");
    for (std::string line; std::getline(sched, line);)
      if (long long slice = 0; std::sscanf(line.c_str(), "se.slice : %lld", &slice) == 1) return slice;
    return 0;
  }
  bool operator<(const scheduling& other) const {
    return std::tie(policy, nice, turn) < std::tie(other.policy, other.nice, other.turn);
  }
};

// Kernels from 6.12 on grant a thread the length of turn it asks for.
bool kernel_grants_turns() {
  utsname name{};
  int major = 0, minor = 0;
  return uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 612;
}

// The workers ask for short turns on a core, which lets them help with short launches when other programs hold the
// cores, and keep the policy and nice value of the thread that started them; the launching thread keeps its turns.
// Checked in a child of fork, whose workers the niced thread starts.
TEST_F(WorkerPoolTest, WorkersTakeShortTurnsAndKeepTheirStartersPolicyAndNiceValue) {
  if (!fork_keeps_the_allocator) GTEST_SKIP() << "AddressSanitizer's allocator does not survive fork beside threads";
  const thread_count_guard four(4);
  expect_in_child_of_fork([] {
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 3);
    const scheduling launcher;
    const std::thread::id launcher_id = std::this_thread::get_id();
    std::mutex mutex;
    std::set<scheduling> workers;
    sycl::queue own{host_device()};
    // The launching thread waits in its first item until a worker has run one, however busy the machine.
    own.parallel_for(sycl::range<1>(4096), [&](sycl::id<1>) {
      simulated_work_clock::advance(10us);
      if (std::this_thread::get_id() != launcher_id) {
        const scheduling here;
        const std::lock_guard lock(mutex);
        workers.insert(here);
        return;
      }
      std::unique_lock lock(mutex);
      while (workers.empty()) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
      }
    });
    own.wait();
    const long long short_turn = kernel_grants_turns() && launcher.turn != 0 ? 100000 : launcher.turn;
    const bool kept = scheduling().turn == launcher.turn;
    const bool right = workers.size() == 1 && workers.begin()->policy == launcher.policy &&
                       workers.begin()->nice == launcher.nice && workers.begin()->turn == short_turn;
    return kept && right;
  });
}

}  // namespace
