// Whether a device can hold a run, and the memory figure the host is told about.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "async_errors.hpp"
#include "callbacks.hpp"

// Around a probing device allocation: the errors pending before it are delivered as usual, the errors the probe
// itself posts are dropped unread.
class probe_errors_dropped {
 public:
  explicit probe_errors_dropped(sycl::queue& queue) : queue_(queue) {
    queue_.throw_asynchronous();
    suppress_next_async_errors = true;
  }
  ~probe_errors_dropped() {
    queue_.throw_asynchronous();
    suppress_next_async_errors = false;
  }
  probe_errors_dropped(const probe_errors_dropped&) = delete;
  probe_errors_dropped& operator=(const probe_errors_dropped&) = delete;

 private:
  sycl::queue& queue_;
};

// True on a CPU device; elsewhere true when the device can allocate the run's bytes plus a 256 MiB margin.
bool check_device_memory(sycl::queue& queue, std::uint64_t bytes);

inline constexpr std::uint64_t minimum_memory_notice = 64ull << 20;

// The opening and closing memory notices of a run, which carry the same value: the run's estimate (at least
// 64 MiB), or exactly 64 MiB on a discrete GPU.
class MemoryNotice {
 public:
  // Copies the record into the module's callbacks copy and sends the opening notice.
  MemoryNotice(std::uint64_t estimate, sycl::queue& queue, const Callbacks& record, module_id module);
  // Sends the closing notice through the module's callbacks copy.
  ~MemoryNotice();
  MemoryNotice(const MemoryNotice&) = delete;
  MemoryNotice& operator=(const MemoryNotice&) = delete;

  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_;
  module_id module_;
};

std::uint64_t memory_notice_value(std::uint64_t estimate, const sycl::device& device);
