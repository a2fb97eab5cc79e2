/*
 * Keeps asynchronous errors in one process-wide list guarded by a mutex: posting appends, taking
 * empties the list and returns everything posted so far, and counting reads its size.
 */
#include "hostsycl/detail/async_errors.hpp"

#include <mutex>
#include <utility>

namespace sycl::detail {
namespace {
std::mutex pending_mutex;
std::vector<std::exception_ptr> pending;
}  // namespace

void post_async_error(std::exception_ptr error) {
  std::lock_guard lock(pending_mutex);
  pending.push_back(std::move(error));
}

std::vector<std::exception_ptr> take_async_errors() {
  std::lock_guard lock(pending_mutex);
  return std::exchange(pending, {});
}

std::size_t count_async_errors() {
  std::lock_guard lock(pending_mutex);
  return pending.size();
}

}  // namespace sycl::detail
