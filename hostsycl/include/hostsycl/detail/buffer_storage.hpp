// The data behind a buffer and its copies: a host-side copy, and on a device with separate memory a device-side
// copy, each marked current or stale; data moves between them only when an access needs it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "device_impl.hpp"

namespace sycl::detail {

enum class access_intent { read, write, read_write };

class buffer_storage {
 public:
  // user_data: the caller's memory or null. in_place: the buffer may work in the caller's memory itself;
  // otherwise the caller's memory is only read until the buffer is destroyed. final_data: where the data goes
  // when the last copy of the buffer is destroyed, or null. Memory the storage allocates has the given alignment
  // (at least 64).
  buffer_storage(std::size_t bytes, std::size_t alignment, void* user_data, bool in_place, void* final_data);
  ~buffer_storage();
  buffer_storage(const buffer_storage&) = delete;
  buffer_storage& operator=(const buffer_storage&) = delete;

  // Memory holding the buffer's current data on the device; no_init skips bringing earlier data over.
  void* access(device_impl& device, access_intent intent, bool no_init);
  // Memory holding the buffer's current data on the host.
  void* host_access(access_intent intent, bool no_init);

  void set_final_data(void* target);
  void set_write_back(bool enabled);
  std::size_t bytes() const { return bytes_; }

 private:
  void* writable_host_copy();
  void bring_to_host();
  void release_device_copy() noexcept;

  std::mutex mutex_;
  std::size_t bytes_;
  std::size_t alignment_;
  void* host_data_;  // host-side data: the caller's memory or owned_host_
  std::unique_ptr<std::byte, void (*)(void*)> owned_host_{nullptr, &std::free};
  bool host_data_writable_;  // false while host_data_ is caller memory the buffer may only read
  void* final_data_;         // where the data goes when the buffer is destroyed
  bool write_back_ = true;
  std::shared_ptr<device_impl> device_;  // device holding device_data_
  void* device_data_ = nullptr;
  bool host_current_;
  bool device_current_ = false;
};

}  // namespace sycl::detail
