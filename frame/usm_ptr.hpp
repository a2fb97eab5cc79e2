// Device arrays in unified shared memory: a shared handle to a one- or two-dimensional array on a queue's
// device, optionally filled from and written back to the caller's memory, or the caller's memory itself on a
// CPU device.
#pragma once

#include <cstddef>
#include <memory>

#include <sycl/sycl.hpp>

#include "device_memory.hpp"

template <typename T, int Dim>
class usm_ptr {
  static_assert(Dim == 1 || Dim == 2);

 public:
  using extent_type = std::conditional_t<Dim == 1, std::size_t, sycl::range<2>>;

  struct shared_state {
    T* data;  // device allocation, the caller's memory in place, or null (an absent array)
    T* host;  // the caller's array that receives the data when the state goes; null for none
    sycl::queue queue;
    sycl::range<Dim> range;  // (height, width), or the element count
    bool host_device;        // the queue's device is a CPU
    bool owns_data;

    shared_state(T* data_, T* host_, sycl::queue& queue_, sycl::range<Dim> range_, bool owns_data_)
        : data(data_),
          host(host_),
          queue(queue_),
          range(range_),
          host_device(queue_.get_device().is_cpu()),
          owns_data(owns_data_) {}
    shared_state(const shared_state&) = delete;
    shared_state& operator=(const shared_state&) = delete;

    std::size_t count() const { return range.size(); }
    std::size_t bytes() const { return count() * sizeof(T); }

    // Waits for the device, writes the data back to host and frees what the state allocated. Failures of the
    // copy are asynchronous: the queue copy delivers them as it goes.
    ~shared_state() {
      queue.wait();
      if (data != nullptr && host != nullptr && data != host) queue.memcpy(host, data, bytes()).wait();
      if (owns_data && data != nullptr) sycl::free(data, queue.get_context());
    }
  };

  usm_ptr() = default;

  // Over the caller's array. Copied to the device unless zero_copy asks for the caller's memory in place and
  // the device is a CPU; a copy goes back when the last handle goes if write_back is set. A null host array
  // gives an absent array of the full range.
  usm_ptr(extent_type extent, sycl::queue& queue, T* host, bool write_back, bool zero_copy)
      : state_(std::make_shared<shared_state>(host, nullptr, queue, range_of(extent), false)) {
    if (host != nullptr && (!zero_copy || !state_->host_device)) {
      state_->data = usm_alloc_device(state_->count(), queue);
      state_->owns_data = true;
      state_->host = write_back ? host : nullptr;
      queue.wait();
      queue.throw_asynchronous();
      queue.memcpy(state_->data, host, state_->bytes());
    }
    queue.wait();
    queue.throw_asynchronous();
  }

  // A new uninitialised device array.
  usm_ptr(extent_type extent, sycl::queue& queue)
      : state_(std::make_shared<shared_state>(nullptr, nullptr, queue, range_of(extent), true)) {
    state_->data = usm_alloc_device(state_->count(), queue);
  }

  // count elements of device memory, or null for none. Throws sycl::exception (memory_allocation) when the
  // device has no room; the allocation's own asynchronous errors are dropped.
  T* usm_alloc_device(std::size_t count, sycl::queue& queue) const {
    if (count == 0) return nullptr;
    T* data = nullptr;
    {
      const probe_errors_dropped probe(queue);
      data = sycl::malloc_device<T>(count, queue);
    }
    if (data == nullptr)
      throw sycl::exception(sycl::make_error_code(sycl::errc::memory_allocation),
                            "Failed to allocate memory on device");
    return data;
  }

  shared_state* operator->() const { return state_.get(); }
  shared_state& operator*() const { return *state_; }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  static sycl::range<Dim> range_of(extent_type extent) {
    if constexpr (Dim == 1)
      return sycl::range<1>(extent);
    else
      return extent;
  }

  std::shared_ptr<shared_state> state_;
};
