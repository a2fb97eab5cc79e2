// Asynchronous device errors: every queue the library makes reports them to the host through the device part's
// callbacks copy and raises a flag that turns the running export's status into a failure.
#pragma once

#include <sycl/sycl.hpp>

// Raised for every asynchronous error reported; cleared by each export before its run.
extern bool async_error_flag;

// Set around a probing device allocation: the next delivery of errors is dropped unread.
extern bool suppress_next_async_errors;

// The asynchronous handler of every library queue. Never throws: it also runs while queues are destroyed.
struct queue_async_handler {
  void operator()(sycl::exception_list errors) const;
};

// Waits for the queue's work and delivers its asynchronous errors; true when any error was reported since the flag
// was last cleared.
bool work_failed(sycl::queue& queue);
