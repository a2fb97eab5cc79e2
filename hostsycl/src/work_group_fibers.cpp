#include "hostsycl/detail/work_group_fibers.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "hostsycl/exception.hpp"

// ThreadSanitizer keeps one record of calls per thread, which switches between stacks would put out of step: a
// fiber's entry, entered on every work-item's stack, never returns. Under it nothing in this file is instrumented
// (its state is all per thread); the kernels that the work-items run still are.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HOSTSYCL_FIBERS_UNINSTRUMENTED
#pragma clang attribute push(__attribute__((disable_sanitizer_instrumentation)), apply_to = function)
#endif
#endif

#include <boost/context/fiber.hpp>
#include <boost/context/stack_context.hpp>

namespace sycl::detail {
namespace {

namespace ctx = boost::context;

// Work-item stacks, kept per thread and reused across groups and launches. Each has a guard page below it,
// so an overflow faults instead of corrupting a neighbour.
class stack_pool {
 public:
  static constexpr std::size_t stack_bytes = 256 * 1024;

  ~stack_pool() {
    for (const ctx::stack_context& stack : free_)
      munmap(static_cast<char*>(stack.sp) - stack.size - page_bytes(), stack.size + page_bytes());
  }

  ctx::stack_context allocate() {
    if (!free_.empty()) {
      ctx::stack_context stack = free_.back();
      free_.pop_back();
      return stack;
    }
    const std::size_t mapped = stack_bytes + page_bytes();
    free_.reserve(++allocated_);  // so that returning a stack never allocates
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
      --allocated_;
      throw std::bad_alloc();
    }
    mprotect(base, page_bytes(), PROT_NONE);
    ctx::stack_context stack;
    stack.size = stack_bytes;
    stack.sp = static_cast<char*>(base) + mapped;
    return stack;
  }

  void deallocate(ctx::stack_context& stack) noexcept { free_.push_back(stack); }

 private:
  static std::size_t page_bytes() {
    static const std::size_t bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return bytes;
  }

  std::vector<ctx::stack_context> free_;
  std::size_t allocated_ = 0;
};

thread_local stack_pool stacks;

// The allocator boost::context calls for each fiber: a handle onto this thread's pool.
struct pooled_stack {
  ctx::stack_context allocate() { return stacks.allocate(); }
  void deallocate(ctx::stack_context& stack) noexcept { stacks.deallocate(stack); }
};

struct group_state {
  ctx::fiber scheduler;      // where a work-item returns to at a barrier
  std::exception_ptr error;  // first exception thrown by an item of the group
};

// Groups run one after another on a thread, so one state per thread serves them all.
thread_local group_state this_thread_group;
thread_local group_state* current_group = nullptr;  // set while a group's items run

ctx::fiber make_item_fiber(work_item_function run, void* kernel_context, std::size_t item) {
  return ctx::fiber(std::allocator_arg, pooled_stack{}, [run, kernel_context, item](ctx::fiber&& scheduler) {
    group_state& group = this_thread_group;
    group.scheduler = std::move(scheduler);
    try {
      run(kernel_context, item);
    } catch (const ctx::detail::forced_unwind&) {
      throw;  // a fiber destroyed while suspended unwinds through here
    } catch (...) {
      if (!group.error) group.error = std::current_exception();
    }
    return std::move(group.scheduler);
  });
}

// The probed item of this thread's next group, suspended at its first barrier. Declared after the stacks, so
// destroyed before them.
thread_local ctx::fiber probed_item;

}  // namespace

void work_group_barrier() {
  group_state* group = current_group;
  if (group == nullptr)
    throw exception(make_error_code(errc::kernel), "group barrier reached outside of an nd-range kernel");
  group->scheduler = std::move(group->scheduler).resume();
}

bool work_group_fibers::probe_item(work_item_function run, void* kernel_context, std::size_t local_linear_id) {
  group_state& group = this_thread_group;
  group.error = nullptr;
  ctx::fiber item = make_item_fiber(run, kernel_context, local_linear_id);
  current_group = &group;
  item = std::move(item).resume();
  current_group = nullptr;
  if (group.error) std::rethrow_exception(group.error);
  if (!item) return false;
  probed_item = std::move(item);
  return true;
}

void work_group_fibers::run_group(work_item_function run, void* kernel_context, std::size_t count, std::size_t probed) {
  group_state& group = this_thread_group;
  group.error = nullptr;
  std::vector<ctx::fiber> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(i == probed ? std::move(probed_item) : make_item_fiber(run, kernel_context, i));

  current_group = &group;
  std::size_t running = items.size();
  // A probed item already waits at the first barrier: the first round passes it by.
  for (std::size_t waiting = probed; running > 0; waiting = count) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i] || i == waiting) continue;
      items[i] = std::move(items[i]).resume();
      if (!items[i]) --running;
    }
  }
  current_group = nullptr;
  if (group.error) std::rethrow_exception(group.error);
}

}  // namespace sycl::detail

#ifdef HOSTSYCL_FIBERS_UNINSTRUMENTED
#pragma clang attribute pop
#endif
