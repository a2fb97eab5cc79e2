// queue: submits command groups to one device. Copies share one queue; when the last copy goes, pending
// asynchronous errors are delivered to its handler.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "handler.hpp"
#include "platform.hpp"
#include "property.hpp"
#include "selector.hpp"

namespace sycl {

// Every copy shares one queue_impl, and operator== compares that shared pointer, so two queues
// built separately never compare equal.
class queue {
 public:
  explicit queue(const property_list& properties = {}) : queue(device(), async_handler{}, properties) {}
  explicit queue(const async_handler& handler, const property_list& properties = {})
      : queue(device(), handler, properties) {}
  explicit queue(const device& dev, const property_list& properties = {}) : queue(dev, async_handler{}, properties) {}
  // When no context is given, the queue uses the default context of the device's backend, so
  // queues on the same backend share it.
  queue(const device& dev, const async_handler& handler, const property_list& properties = {})
      : impl_(std::make_shared<detail::queue_impl>(dev.impl(),
                                                   detail::default_context(dev.impl()->description().backend_id),
                                                   handler, properties.has_property<property::queue::in_order>())) {}
  queue(const context& ctx, const device& dev, const property_list& properties = {})
      : queue(ctx, dev, async_handler{}, properties) {}
  queue(const context& ctx, const device& dev, const async_handler& handler, const property_list& properties = {})
      : impl_(std::make_shared<detail::queue_impl>(dev.impl(), ctx.impl(), handler,
                                                   properties.has_property<property::queue::in_order>())) {}
  // The requires clause keeps this overload away from device and property_list arguments. Only a
  // callable that scores a const device& as an int is taken as a selector.
  template <typename Selector>
  requires std::is_invocable_r_v<int, const Selector&, const device&>
  explicit queue(const Selector& selector, const property_list& properties = {})
      : queue(device(selector), async_handler{}, properties) {}
  template <typename Selector>
  requires std::is_invocable_r_v<int, const Selector&, const device&> queue(const Selector& selector,
                                                                            const async_handler& handler,
                                                                            const property_list& properties = {})
      : queue(device(selector), handler, properties) {}

  device get_device() const { return device(impl_->device_ptr()); }
  context get_context() const { return context(impl_->context_ptr()); }
  bool is_in_order() const { return impl_->in_order(); }

  // The command group runs inside this call, against a handler bound to this queue's impl. The
  // returned event refers to that same impl.
  template <typename CommandGroup>
  event submit(const CommandGroup& command_group) {
    handler cgh(impl_);
    command_group(cgh);
    return event(impl_);
  }

  // The body is empty. wait_and_throw differs only in passing pending asynchronous errors to impl.
  void wait() {}
  void wait_and_throw() { impl_->throw_asynchronous(); }
  void throw_asynchronous() { impl_->throw_asynchronous(); }

  // rest holds optional events followed by the kernel and any reductions. submit_without_events
  // strips the events.
  template <typename KernelName = void, typename Extent, typename... Rest>
  event parallel_for(const Extent& extent, Rest&&... rest) {
    return submit_without_events(
        [&](handler& cgh, auto&&... args) {
          // extent is captured by reference, which holds because submit calls the lambda before
          // parallel_for returns.
          cgh.parallel_for<KernelName>(extent, std::forward<decltype(args)>(args)...);
        },
        std::forward<Rest>(rest)...);
  }

  template <typename KernelName = void, typename... Rest>
  event single_task(Rest&&... rest) {
    return submit_without_events(
        [&](handler& cgh, auto&&... args) { cgh.single_task<KernelName>(std::forward<decltype(args)>(args)...); },
        std::forward<Rest>(rest)...);
  }

  // The trailing events are accepted only to match the call form; they are not passed on to the
  // handler.
  template <typename... Events>
  event memcpy(void* destination, const void* source, std::size_t bytes, const Events&...) {
    return submit([&](handler& cgh) { cgh.memcpy(destination, source, bytes); });
  }
  template <typename T, typename... Events>
  event copy(const T* source, T* destination, std::size_t count, const Events&...) {
    return submit([&](handler& cgh) { cgh.copy(source, destination, count); });
  }
  template <typename... Events>
  event memset(void* pointer, int value, std::size_t bytes, const Events&...) {
    return submit([&](handler& cgh) { cgh.memset(pointer, value, bytes); });
  }
  template <typename T, typename... Events>
  event fill(T* pointer, const T& pattern, std::size_t count, const Events&...) {
    return submit([&](handler& cgh) { cgh.fill(pointer, pattern, count); });
  }

  friend bool operator==(const queue& a, const queue& b) { return a.impl_ == b.impl_; }

  const std::shared_ptr<detail::queue_impl>& impl() const { return impl_; }

 private:
  // The shortcuts take optional events before the kernel; work runs in order, so they are dropped.
  template <typename Command, typename First, typename... Rest>
  event submit_without_events(const Command& command, First&& first, Rest&&... rest) {
    // Only the first argument after the extent is tested. For q.parallel_for(r, e, k), First is
    // the event e and is dropped. For q.parallel_for(r, k), First is the kernel and is kept. At
    // least one argument is required.
    if constexpr (detail::is_event_list<std::remove_cvref_t<First>>::value)
      return submit([&](handler& cgh) { command(cgh, std::forward<Rest>(rest)...); });
    else
      return submit([&](handler& cgh) { command(cgh, std::forward<First>(first), std::forward<Rest>(rest)...); });
  }

  // This is the only state the queue holds.
  std::shared_ptr<detail::queue_impl> impl_;
};

}  // namespace sycl
