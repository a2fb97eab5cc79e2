// The process-wide list of asynchronous errors that wait to be delivered to a queue's handler.
#pragma once

#include <exception>
#include <vector>

namespace sycl::detail {

void post_async_error(std::exception_ptr error);
std::vector<std::exception_ptr> take_async_errors();
std::size_t count_async_errors();

}  // namespace sycl::detail
