// The frame every computing export runs its module in: memory check, memory notices, the protected run, the
// delivery of asynchronous errors and the status.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include <sycl/sycl.hpp>

#include "async_errors.hpp"
#include "callbacks.hpp"
#include "device_memory.hpp"
#include "pinned_pools.hpp"

// Whether an export tells the host that its run stopped on the cancel query.
enum class cancellation { reported, not_reported };

// Refuses a run whose arguments are unusable, before the frame starts: sends "Error: <reason>" through the
// caller's record when there is one, and returns RUN_FAILED.
RunStatus refuse_run(const Callbacks* record, std::string_view reason) noexcept;

// The error text and status of an exception that ended a run; call inside a catch block.
RunStatus report_run_failure(module_id module, const sycl::queue& queue) noexcept;

// Runs run() (which builds the module, runs its driver, destroys the module and returns whether it was
// cancelled) inside the frame, and returns the run's status.
template <typename Run>
RunStatus run_export(sycl::queue& queue, const Callbacks& record, module_id module, std::uint64_t memory_estimate,
                     cancellation cancel_rule, const Run& run) noexcept {
  try {
    if (!check_device_memory(queue, memory_estimate)) return RUN_OUT_OF_DEVICE_MEMORY;
    const MemoryNotice notice = notify_memory_use(memory_estimate, queue, record, module);
    // Errors of earlier work are reported now, so that only this run's errors fail it.
    queue.throw_asynchronous();
    async_error_flag = false;
    try {
      const bool cancelled = run();
      queue.wait();
      queue.throw_asynchronous();
      release_pinned_pools(queue);
      if (async_error_flag) return RUN_FAILED;
      return cancelled && cancel_rule == cancellation::reported ? RUN_CANCELLED : RUN_FINISHED;
    } catch (...) {
      return report_run_failure(module, queue);
    }
  } catch (...) {
    return RUN_FAILED;  // the device could not be examined
  }
}
