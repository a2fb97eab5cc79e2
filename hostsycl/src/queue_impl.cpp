#include "hostsycl/detail/queue_impl.hpp"

#include <cstdio>
#include <exception>
#include <mutex>

#include "hostsycl/detail/async_errors.hpp"

namespace sycl::detail {
namespace {

// Errors nobody asked to handle must not pass unnoticed: report each and stop the program.
void default_async_handler(const exception_list& errors) {
  for (const std::exception_ptr& error : errors) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Unhandled asynchronous error: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Unhandled asynchronous error of unknown type\n");
    }
  }
  std::terminate();
}

// Held from taking the pending errors to the handler's return: deliveries from threads that wait at the same
// time never overlap, so a handler needs no lock of its own, and errors reach handlers in the order they were
// posted. Recursive, as a handler may itself wait on a queue or destroy one.
std::recursive_mutex delivery_mutex;

}  // namespace

void queue_impl::throw_asynchronous() {
  std::lock_guard lock(delivery_mutex);
  std::vector<std::exception_ptr> pending = take_async_errors();
  if (pending.empty()) return;
  exception_list errors(std::move(pending));
  if (handler_)
    handler_(std::move(errors));
  else
    default_async_handler(errors);
}

queue_impl::~queue_impl() {
  try {
    throw_asynchronous();
  } catch (...) {
    // A handler that throws while a queue is destroyed has nobody to throw to.
  }
}

}  // namespace sycl::detail
