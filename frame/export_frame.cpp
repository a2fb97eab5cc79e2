#include "export_frame.hpp"

#include <fmt/format.h>

#include "device_names.hpp"

RunStatus refuse_run(const Callbacks* record, std::string_view reason) noexcept {
  try {
    if (record != nullptr) filled_in(*record).error(fmt::format("Error: {}", reason).c_str());
  } catch (...) {
    // The text could not be made or sent; the status still tells the host.
  }
  return RUN_FAILED;
}

std::optional<RunStatus> memory_check(sycl::queue& queue, std::uint64_t bytes) noexcept {
  try {
    if (!check_device_memory(queue, bytes)) return RUN_OUT_OF_DEVICE_MEMORY;
    return std::nullopt;
  } catch (...) {
    return RUN_FAILED;  // the device could not be examined
  }
}

void deliver_pending_errors(sycl::queue& queue) noexcept {
  try {
    queue.wait();
    queue.throw_asynchronous();
  } catch (...) {
    // The handler reports what it can; a failed run has its status already.
  }
}

RunStatus report_run_failure(std::optional<module_id> module, const sycl::queue& queue) noexcept {
  RunStatus status = RUN_FAILED;
  try {
    try {
      throw;
    } catch (const sycl::exception& e) {
      const bool out_of_memory = e.code() == sycl::errc::memory_allocation;
      if (!module) return out_of_memory ? RUN_OUT_OF_DEVICE_MEMORY : RUN_FAILED;
      const std::string device = device_display_name(queue);
      const std::string backend = backend_name(queue.get_device());
      if (out_of_memory) {
        status = RUN_OUT_OF_DEVICE_MEMORY;
        report_error(*module, fmt::format("Memory allocation error on device {} ({}): {}", device, backend, e.what()));
      } else {
        report_error(*module, fmt::format("Runtime error on device {} ({}): {}", device, backend, e.what()));
      }
    } catch (const std::exception& e) {
      if (module) report_error(*module, fmt::format("Error: {}", e.what()));
    } catch (...) {
      if (module) report_error(*module, "Unknown exception occurred.");
    }
  } catch (...) {
    // The text could not be made or sent; the status still tells the host.
  }
  return status;
}
