// Unified shared memory: device, host and shared allocations, and their release.
#pragma once

#include <cstddef>

#include "platform.hpp"
#include "queue.hpp"

namespace sycl {
namespace usm {
// The kind a pointer was allocated as; get_pointer_type returns one of these, with unknown among
// the possible answers.
enum class alloc { host, device, shared, unknown };
}

namespace detail {
// A failed device or shared allocation returns null and posts a memory_allocation error.
void* usm_allocate(usm::alloc kind, std::size_t bytes, std::size_t alignment,
                   const std::shared_ptr<device_impl>& device, const std::shared_ptr<context_impl>& context);
void usm_free(void* pointer) noexcept;
usm::alloc usm_kind(const void* pointer);
}  // namespace detail

// The byte forms pass alignment 0 and leave the choice to usm_allocate, while the typed forms pass
// alignof(T); on failure the caller gets null and must check for it, because the error itself only
// reaches the asynchronous error list.
inline void* malloc_device(std::size_t bytes, const device& dev, const context& ctx) {
  return detail::usm_allocate(usm::alloc::device, bytes, 0, dev.impl(), ctx.impl());
}
// The queue forms use the queue's own device and context, so the memory belongs to the context the
// queue runs in.
inline void* malloc_device(std::size_t bytes, const queue& q) {
  return malloc_device(bytes, q.get_device(), q.get_context());
}
template <typename T>
T* malloc_device(std::size_t count, const device& dev, const context& ctx) {
  // The element count becomes a byte count, e.g. 10 floats ask for 40 bytes aligned to 4.
  return static_cast<T*>(
      detail::usm_allocate(usm::alloc::device, count * sizeof(T), alignof(T), dev.impl(), ctx.impl()));
}
template <typename T>
T* malloc_device(std::size_t count, const queue& q) {
  return malloc_device<T>(count, q.get_device(), q.get_context());
}

inline void* malloc_host(std::size_t bytes, const context& ctx) {
  // Host allocations name no device, only a context.
  return detail::usm_allocate(usm::alloc::host, bytes, 0, nullptr, ctx.impl());
}
inline void* malloc_host(std::size_t bytes, const queue& q) { return malloc_host(bytes, q.get_context()); }
template <typename T>
T* malloc_host(std::size_t count, const context& ctx) {
  return static_cast<T*>(detail::usm_allocate(usm::alloc::host, count * sizeof(T), alignof(T), nullptr, ctx.impl()));
}
template <typename T>
T* malloc_host(std::size_t count, const queue& q) {
  return malloc_host<T>(count, q.get_context());
}

inline void* malloc_shared(std::size_t bytes, const device& dev, const context& ctx) {
  return detail::usm_allocate(usm::alloc::shared, bytes, 0, dev.impl(), ctx.impl());
}
inline void* malloc_shared(std::size_t bytes, const queue& q) {
  return malloc_shared(bytes, q.get_device(), q.get_context());
}
template <typename T>
T* malloc_shared(std::size_t count, const device& dev, const context& ctx) {
  return static_cast<T*>(
      detail::usm_allocate(usm::alloc::shared, count * sizeof(T), alignof(T), dev.impl(), ctx.impl()));
}
template <typename T>
T* malloc_shared(std::size_t count, const queue& q) {
  return malloc_shared<T>(count, q.get_device(), q.get_context());
}

// Both forms ignore the context or queue and release by pointer alone.
inline void free(void* pointer, const context&) { detail::usm_free(pointer); }
inline void free(void* pointer, const queue&) { detail::usm_free(pointer); }

// The kind is found from the pointer alone; the context is not consulted.
inline usm::alloc get_pointer_type(const void* pointer, const context&) { return detail::usm_kind(pointer); }

}  // namespace sycl
