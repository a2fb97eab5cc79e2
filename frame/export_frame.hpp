// The frame every computing export runs its module in: memory check, memory notices, the protected run, the
// delivery of asynchronous errors and the status.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include <sycl/sycl.hpp>

#include "async_errors.hpp"
#include "callbacks.hpp"
#include "device_memory.hpp"
#include "pinned_pools.hpp"

// Whether an export tells the host that its run stopped on the cancel query.
enum class cancellation { reported, not_reported };

// The parts of the frame an export may leave out.
struct frame_options {
  bool memory_check = true;    // status 2 at once when the device cannot hold the estimate
  bool memory_notices = true;  // the opening and closing notices around the run
};

// Refuses a run whose arguments are unusable, before the frame starts: sends "Error: <reason>" through the
// caller's record when there is one, and returns RUN_FAILED.
RunStatus refuse_run(const Callbacks* record, std::string_view reason) noexcept;

// The status of an exception that ended a run, with its error text sent through the callbacks copy of the module
// when one is named; call inside a catch block.
RunStatus report_run_failure(std::optional<module_id> module, const sycl::queue& queue) noexcept;

// Waits for the queue's work and delivers its asynchronous errors, whatever happens on the way.
void deliver_pending_errors(sycl::queue& queue) noexcept;

// The protected run: delivers the errors of earlier work and clears the flag, so that only this run's errors fail
// it; runs run() (which returns whether it was cancelled); waits for the queue, delivers the run's errors and
// releases the queue's pinned pools; and returns the run's status. An exception that ends the run is turned into
// its status, with its text for the module named in texts (none: the status alone), and the errors of the work
// submitted before it are delivered.
template <typename Run>
RunStatus run_protected(sycl::queue& queue, std::optional<module_id> texts, cancellation cancel_rule,
                        const Run& run) noexcept {
  try {
    queue.throw_asynchronous();
    async_error_flag = false;
    const bool cancelled = run();
    const bool failed = work_failed(queue);
    release_pinned_pools(queue);
    if (failed) return RUN_FAILED;
    return cancelled && cancel_rule == cancellation::reported ? RUN_CANCELLED : RUN_FINISHED;
  } catch (...) {
    const RunStatus status = report_run_failure(texts, queue);
    // The work submitted before the failure still runs, and its errors belong to this run, not to the next.
    deliver_pending_errors(queue);
    return status;
  }
}

// The frame's memory check: status 2 when the device cannot hold the bytes, 3 when it cannot be examined, nothing
// when it can hold them. An export whose estimate takes reading the caller's grids calls it first with the part
// known without them, so that a device far too small turns the run down at once.
std::optional<RunStatus> memory_check(sycl::queue& queue, std::uint64_t bytes) noexcept;

// Runs run() (which builds the module, runs its driver, destroys the module and returns whether it was
// cancelled) inside the frame, and returns the run's status. The record goes to the module's callbacks copy
// before the run, which the module's texts and the closing notice use.
template <typename Run>
RunStatus run_export(sycl::queue& queue, const Callbacks& record, module_id module, std::uint64_t memory_estimate,
                     cancellation cancel_rule, const Run& run, frame_options options = {}) noexcept {
  try {
    if (options.memory_check)
      if (const std::optional<RunStatus> turned_down = memory_check(queue, memory_estimate)) return *turned_down;
    std::optional<MemoryNotice> notice;
    if (options.memory_notices)
      notice.emplace(memory_estimate, queue, record, module);
    else
      keep_callbacks(module, record);
    return run_protected(queue, module, cancel_rule, run);
  } catch (...) {
    return RUN_FAILED;  // the device could not be examined for the notice
  }
}
