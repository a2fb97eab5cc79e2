/*
 * Holds a buffer's bytes on the host and, for a device with separate memory, in one device copy,
 * with two flags saying which copy is current. Data moves only when needed: a device access
 * uploads only when the device copy is stale, a host access downloads only when the host copy is
 * stale, and a write marks the other copy stale. On destruction the newest data goes to the final
 * target when write-back is on, and then the device copy is freed.
 */
#include "hostsycl/detail/buffer_storage.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "hostsycl/exception.hpp"

namespace sycl::detail {

buffer_storage::buffer_storage(std::size_t bytes, std::size_t alignment, void* user_data, bool in_place,
                               void* final_data)
    : bytes_(bytes),
      alignment_(alignment),
      host_data_(user_data),
      host_data_writable_(user_data != nullptr && in_place),
      final_data_(final_data),
      host_current_(user_data != nullptr) {}

buffer_storage::~buffer_storage() {
  if (write_back_ && final_data_ != nullptr && bytes_ > 0) {
    // Only the device copy is current, so the data comes from there and the transfer is counted.
    if (device_current_ && !host_current_) {
      std::memcpy(final_data_, device_data_, bytes_);
      device_->count_copy_to_host();
    } else if (host_current_ && host_data_ != final_data_) {
      std::memcpy(final_data_, host_data_, bytes_);
    }
  }
  release_device_copy();
}

void* buffer_storage::writable_host_copy() {
  // The user's memory is written directly only when the buffer was made in place; otherwise a
  // private aligned copy is made once, taking the user's data when the host side is current.
  if (host_data_writable_) return host_data_;
  owned_host_.reset(static_cast<std::byte*>(aligned_host_allocation(bytes_, alignment_)));
  if (!owned_host_) throw std::bad_alloc();
  if (host_current_ && host_data_ != nullptr) std::memcpy(owned_host_.get(), host_data_, bytes_);
  host_data_ = owned_host_.get();
  host_data_writable_ = true;
  return host_data_;
}

void buffer_storage::bring_to_host() {
  if (host_current_ || !device_current_) return;
  void* host = writable_host_copy();
  std::memcpy(host, device_data_, bytes_);
  device_->count_copy_to_host();
  host_current_ = true;
}

void buffer_storage::release_device_copy() noexcept {
  if (device_data_ != nullptr) device_->deallocate(device_data_, bytes_);
  device_data_ = nullptr;
  device_.reset();
  device_current_ = false;
}

void* buffer_storage::host_access(access_intent intent, bool no_init) {
  std::lock_guard lock(mutex_);
  if (!no_init) bring_to_host();
  if (intent == access_intent::read) {
    if (host_data_ == nullptr) writable_host_copy();
    return host_data_;
  }
  void* host = writable_host_copy();
  host_current_ = true;
  device_current_ = false;
  return host;
}

void* buffer_storage::access(device_impl& device, access_intent intent, bool no_init) {
  if (!device.has_separate_memory()) return host_access(intent, no_init);
  std::lock_guard lock(mutex_);
  // At most one device copy exists: moving to another device first brings the data home, so
  // nothing is lost, and then frees the old copy.
  if (device_.get() != &device) {
    bring_to_host();
    release_device_copy();
    device_data_ = device.allocate(bytes_, alignment_);
    if (device_data_ == nullptr && bytes_ > 0)
      throw exception(make_error_code(errc::memory_allocation), "buffer: cannot allocate " + std::to_string(bytes_) +
                                                                    " bytes on device " + device.description().name);
    device_ = device.shared_from_this();
  }
  // With no_init nothing is uploaded, because the caller will write every byte.
  if (!device_current_ && host_current_ && !no_init) {
    std::memcpy(device_data_, host_data_, bytes_);
    device.count_copy_to_device();
  }
  device_current_ = true;
  if (intent != access_intent::read) host_current_ = false;
  return device_data_;
}

void buffer_storage::set_final_data(void* target) {
  std::lock_guard lock(mutex_);
  final_data_ = target;
}

void buffer_storage::set_write_back(bool enabled) {
  std::lock_guard lock(mutex_);
  write_back_ = enabled;
}

}  // namespace sycl::detail
