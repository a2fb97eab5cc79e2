#include "hostsycl/detail/worker_pool.hpp"

#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sycl::detail {
namespace {

// How long an idle worker keeps looking for work before it sleeps: long enough to bridge the gaps between the
// launches of a run on a quiet machine, where waking a sleeping thread costs more than the launch it would help with;
// short enough that a worker whose core other programs want gives it up soon. Between looks it offers the core to them.
constexpr std::chrono::microseconds idle_spell{1000};
// How long a launching thread looks for the end of the chunks its workers still run before it sleeps: about a
// chunk's time (task_take_nanoseconds), so that it sleeps only when a worker holding one has lost its core. It keeps
// its own core meanwhile, which it needs the moment they are done.
constexpr std::chrono::microseconds closing_spell{50};

// Tells the processor that this is a spin-wait loop.
void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The host asks OpenMP's threads to wait passively: it wants no spinning from these threads either.
bool passive_wait() {
  static const bool passive = [] {
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    return policy != nullptr && strcasecmp(policy, "passive") == 0;
  }();
  return passive;
}

// Looks at ready() for at most the spell (none under a passive wait), pausing between looks and, when polite,
// offering the core to any other thread between bursts of them; true once it holds.
template <typename Ready>
bool spin_until(std::chrono::nanoseconds spell, bool polite, const Ready& ready) {
  if (passive_wait()) return ready();
  const auto give_up = std::chrono::steady_clock::now() + spell;
  for (;;) {
    for (int look = 0; look < 64; ++look) {
      if (ready()) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= give_up) return ready();
    if (polite) std::this_thread::yield();
  }
}

// How long a worker asks to hold a core at a time when other threads want it too. The scheduler then puts a worker
// woken for a launch on a core at once, rather than after a busy program's whole turn of milliseconds, and gives a
// worker that lost its core while holding a chunk a core sooner: launches of a few hundred microseconds can
// share their work on a machine whose cores other programs hold. The shortest turn Linux grants.
constexpr std::chrono::microseconds worker_turn{100};

// Asks for short turns on this thread (Linux 6.12 and later; earlier kernels ignore the request). Its policy, nice
// value and share of the processor stay what the thread that started it had: only the length of a turn changes.
// Threads a host put in the idle or a real-time class keep their turns as they are.
void ask_for_short_turns() {
#ifdef SYS_sched_setattr
  // The kernel's struct sched_attr, which the C library does not declare beside its own sched.h.
  struct {
    std::uint32_t size = sizeof *this;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime, sched_deadline, sched_period;
    std::uint32_t sched_util_min, sched_util_max;
  } attributes{};
  if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
  if (attributes.sched_policy != SCHED_OTHER && attributes.sched_policy != SCHED_BATCH) return;
  attributes.sched_runtime = std::chrono::nanoseconds(worker_turn).count();
  // A failure leaves the turns as they were, which costs only speed on a busy machine.
  syscall(SYS_sched_setattr, 0, &attributes, 0);
#endif
}

// Launches that can share the workers at once; a launch that finds every slot taken runs on its own thread.
constexpr std::size_t job_slots = 8;

// A slot's state word: a launcher owns the slot while it is claimed, workers may join while it is open, and the
// low bits count the workers in the job.
constexpr std::uint32_t claimed = 1u << 31;
constexpr std::uint32_t open = 1u << 30;

struct alignas(64) job_slot {
  std::atomic<std::uint32_t> state{0};
  // Written by the launcher while it holds the slot closed, read by the workers that join.
  std::uint64_t generation = 0;
  member_function member = nullptr;
  void* context = nullptr;
  std::size_t members = 0;
};

class worker_pool {
 public:
  static worker_pool& instance() {
    static worker_pool pool;
    return pool;
  }

  ~worker_pool() {
    stopping_.store(true);
    posted_.fetch_add(1);
    posted_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  void run(std::size_t members, member_function member, void* context) {
    job_slot* slot = members > 1 ? claim(members) : nullptr;
    if (slot == nullptr) return member(context, 0);
    ++slot->generation;
    slot->member = member;
    slot->context = context;
    slot->members = members;
    slot->state.store(claimed | open, std::memory_order_release);
    posted_.fetch_add(1);
    posted_.notify_all();
    member(context, 0);
    // No worker joins from now on; those in the job finish the work they took.
    std::uint32_t state = slot->state.fetch_and(~open) & ~open;
    if (state != claimed &&
        !spin_until(closing_spell, false, [&] { return slot->state.load(std::memory_order_acquire) == claimed; }))
      while ((state = slot->state.load(std::memory_order_acquire)) != claimed) slot->state.wait(state);
    slot->state.store(0, std::memory_order_release);
  }

 private:
  worker_pool() { pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child); }

  // A child of fork has only the thread that forked: none of the workers, whose threads it must neither join nor
  // wait for. Its launches start workers of its own.
  static void before_fork() { instance().starting_.lock(); }
  static void after_fork_in_parent() { instance().starting_.unlock(); }
  static void after_fork_in_child() {
    worker_pool& pool = instance();
    for (std::thread& worker : pool.workers_) worker.detach();
    pool.workers_.clear();
    pool.started_.store(0);
    for (job_slot& slot : pool.slots_) slot.state.store(0);
    pool.starting_.unlock();
  }

  // A free slot for a launch of the given size, with the workers it needs started; none when all are taken.
  job_slot* claim(std::size_t members) {
    start_workers(members - 1);
    for (job_slot& slot : slots_) {
      std::uint32_t free = 0;
      if (slot.state.compare_exchange_strong(free, claimed, std::memory_order_acquire)) return &slot;
    }
    return nullptr;
  }

  void start_workers(std::size_t wanted) {
    if (started_.load(std::memory_order_acquire) >= wanted) return;
    std::lock_guard lock(starting_);
    try {
      while (workers_.size() < wanted) {
        workers_.emplace_back([this, number = workers_.size() + 1] { work(number); });
        started_.store(workers_.size(), std::memory_order_release);
      }
    } catch (const std::system_error&) {
      // No more threads to be had: launches share their work among those there are.
    }
  }

  // A worker's life: serve the open jobs, wait briefly for the next, sleep until it is posted.
  void work(std::size_t number) {
    ask_for_short_turns();
    std::array<std::uint64_t, job_slots> served{};
    for (;;) {
      const std::uint32_t seen = posted_.load();
      if (stopping_.load()) return;
      for (std::size_t s = 0; s < job_slots; ++s) serve(slots_[s], number, served[s]);
      if (!spin_until(idle_spell, true, [&] { return posted_.load(std::memory_order_relaxed) != seen; }))
        posted_.wait(seen);
    }
  }

  // Joins the slot's job as the given member unless it is closed, too small, or already served.
  static void serve(job_slot& slot, std::size_t number, std::uint64_t& served) {
    if (workers_held.load(std::memory_order_relaxed) > 0) return;
    std::uint32_t state = slot.state.load(std::memory_order_relaxed);
    do {
      if ((state & open) == 0) return;
    } while (!slot.state.compare_exchange_weak(state, state + 1, std::memory_order_acquire));
    if (slot.generation != served && number < slot.members) {
      served = slot.generation;
      slot.member(slot.context, number);
    }
    if (slot.state.fetch_sub(1, std::memory_order_acq_rel) == (claimed | 1)) slot.state.notify_one();
  }

  std::array<job_slot, job_slots> slots_;
  alignas(64) std::atomic<std::uint32_t> posted_{0};  // moves with every job opened: what idle workers sleep on
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> started_{0};
  std::mutex starting_;
  std::vector<std::thread> workers_;
};

}  // namespace

std::size_t launch_threads() {
  if (omp_get_active_level() >= omp_get_max_active_levels()) return 1;
  return static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
}

void run_members(std::size_t members, member_function member, void* context) {
  worker_pool::instance().run(members, member, context);
}

}  // namespace sycl::detail
