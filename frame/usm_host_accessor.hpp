// A host view of a one-dimensional device array for a stretch of host code. On a CPU device the view is the
// array's own memory; elsewhere it stages the array in a block from the context's pinned pool, copied in when
// the mode reads and back when it writes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <sycl/sycl.hpp>

#include "pinned_pools.hpp"
#include "usm_ptr.hpp"

template <typename T>
class usm_host_accessor {
 public:
  usm_host_accessor(usm_ptr<T, 1>& array, sycl::access_mode access)
      : source(&array), queue(array->queue), count(array->count()), mode(access), host_device(array->host_device) {
    queue.wait();
    if (host_device) {
      data = array->data;
    } else {
      const std::shared_ptr<HostPinnedMemoryPool> pool = pinned_pool_for(queue);
      T* block = static_cast<T*>(pool->allocate(count * sizeof(T)));
      pinned =
          std::unique_ptr<T, std::function<void(T*)>>(block, HostPinnedMemoryPool::Deleter{pool->shared_from_this()});
      if (mode != sycl::access_mode::write && array->data != nullptr)
        queue.memcpy(block, array->data, count * sizeof(T)).wait();
      data = block;
    }
    queue.wait();
  }

  ~usm_host_accessor() {
    queue.wait();
    if (pinned && mode != sycl::access_mode::read && (*source)->data != nullptr)
      queue.memcpy((*source)->data, pinned.get(), count * sizeof(T));
    queue.wait();
    queue.throw_asynchronous();
  }

  usm_host_accessor(const usm_host_accessor&) = delete;
  usm_host_accessor& operator=(const usm_host_accessor&) = delete;

  usm_ptr<T, 1>* source;
  sycl::queue queue;
  std::size_t count;
  sycl::access_mode mode;
  std::unique_ptr<T, std::function<void(T*)>> pinned;
  bool host_device;
  T* data = nullptr;
};
