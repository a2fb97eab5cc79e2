#include "hostsycl/detail/queue_impl.hpp"

#include <cstdio>
#include <exception>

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

}  // namespace

void queue_impl::throw_asynchronous() {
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
