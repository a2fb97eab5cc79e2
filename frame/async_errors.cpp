/*
 * Routes asynchronous SYCL errors to the host: the queue handler turns each delivered error into
 * text for the device module's error slot and raises async_error_flag, and work_failed waits,
 * forces delivery, then reads that flag. One armed suppression drops a whole delivery unread.
 */
#include "async_errors.hpp"

#include <fmt/format.h>

#include <exception>
#include <string>

#include "callbacks.hpp"

bool async_error_flag = false;
bool suppress_next_async_errors = false;

namespace {

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const sycl::exception& e) {
    return fmt::format("Caught asynchronous SYCL exception: {}", e.what());
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception occurred.";
  }
}

}  // namespace

void queue_async_handler::operator()(sycl::exception_list errors) const {
  if (suppress_next_async_errors) {
    suppress_next_async_errors = false;
    return;
  }
  for (const std::exception_ptr& error : errors) {
    // Raised before the report, so a throwing callback still leaves the run failed.
    async_error_flag = true;
    try {
      report_error(module_id::device, describe(error));
    } catch (...) {
      // The host's error callback or the text itself failed; the flag still tells the export.
    }
  }
}

bool work_failed(sycl::queue& queue) {
  queue.wait();
  queue.throw_asynchronous();
  return async_error_flag;
}
