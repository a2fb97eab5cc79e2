// buffer: data that kernels reach through accessors. Copies share one buffer; when the last copy goes, the data
// is written back to the final-data target (by default the host memory it was made over, when that is writable).
#pragma once

#include <memory>
#include <type_traits>

#include "access.hpp"
#include "hostsycl/detail/buffer_storage.hpp"
#include "property.hpp"
#include "range.hpp"

namespace sycl {

class handler;

template <typename T>
using buffer_allocator = std::allocator<T>;

template <typename T, int Dims, access_mode Mode, target Target>
class accessor;
template <typename T, int Dims, access_mode Mode>
class host_accessor;

template <typename T, int Dims = 1, typename Allocator = buffer_allocator<std::remove_const_t<T>>>
class buffer {
 public:
  using value_type = T;

  // Owns fresh storage with no caller memory and no final-data target, so nothing is written back
  // unless set_final_data names a target later.
  explicit buffer(const range<Dims>& extent, const property_list& = {}) : buffer(extent, nullptr, false, nullptr) {}
  // The caller's pointer is also the final-data target, so the data returns there when the last
  // copy goes; with use_host_ptr the storage may work in that memory directly.
  buffer(T* host_data, const range<Dims>& extent, const property_list& properties = {})
      : buffer(extent, host_data, properties.has_property<property::buffer::use_host_ptr>(), host_data) {}
  // Const memory is only read: the storage never works in it and has no target to write back to.
  buffer(const T* host_data, const range<Dims>& extent, const property_list& = {})
      : buffer(extent, host_data, false, nullptr) {}

  range<Dims> get_range() const { return extent_; }
  std::size_t size() const noexcept { return extent_.size(); }
  std::size_t byte_size() const noexcept { return extent_.size() * sizeof(T); }

  // Destination must convert to const T*; calling with no argument passes null, leaving no
  // final-data target.
  template <typename Destination = std::nullptr_t>
  void set_final_data(Destination destination = nullptr) {
    storage_->set_final_data(const_cast<std::remove_const_t<T>*>(static_cast<const T*>(destination)));
  }
  void set_write_back(bool enabled = true) { storage_->set_write_back(enabled); }

  template <access_mode Mode = access_mode::read_write, target Target = target::device>
  accessor<T, Dims, Mode, Target> get_access(handler& cgh) {
    return accessor<T, Dims, Mode, Target>(*this, cgh);
  }
  template <access_mode Mode = access_mode::read_write>
  host_accessor<T, Dims, Mode> get_host_access() {
    return host_accessor<T, Dims, Mode>(*this);
  }

  // Equal only when both share one storage: copies compare equal, but two buffers made over the
  // same host memory do not.
  friend bool operator==(const buffer& a, const buffer& b) { return a.storage_ == b.storage_; }

  detail::buffer_storage& storage() const { return *storage_; }

 private:
  // The storage size is extent.size() * sizeof(T): a range of 4 by 8 floats gives 32 * 4 = 128
  // bytes.
  buffer(const range<Dims>& extent, const T* host_data, bool in_place, T* final_data)
      : extent_(extent),
        storage_(std::make_shared<detail::buffer_storage>(extent.size() * sizeof(T), alignof(T),
                                                          const_cast<std::remove_const_t<T>*>(host_data), in_place,
                                                          const_cast<std::remove_const_t<T>*>(final_data))) {}

  range<Dims> extent_;
  // Shared by every copy; the storage's destructor runs, and writes back, only when the last copy
  // goes.
  std::shared_ptr<detail::buffer_storage> storage_;
};

template <typename T, int Dims>
buffer(T*, const range<Dims>&, const property_list& = {}) -> buffer<T, Dims>;
// A const pointer deduces buffer<const T, Dims>, so the buffer's element type stays const.
template <typename T, int Dims>
buffer(const T*, const range<Dims>&, const property_list& = {}) -> buffer<T, Dims>;

}  // namespace sycl
