// handler: what a command group can do. Commands run as soon as they are issued, in order, on the calling thread
// (kernels spread over the host's threads).
#pragma once

#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "access.hpp"
#include "event.hpp"
#include "hostsycl/detail/async_errors.hpp"
#include "hostsycl/detail/executor.hpp"
#include "hostsycl/detail/local_memory.hpp"
#include "hostsycl/detail/queue_impl.hpp"

namespace sycl {

template <typename T, int Dims, access_mode Mode, target Target>
class accessor;

namespace detail {

// Copies between two pieces of memory and counts the crossings of simulated device memory.
void copy_memory(void* destination, const void* source, std::size_t bytes);

template <typename T>
struct is_event_list : std::bool_constant<std::is_same_v<T, event> || std::is_same_v<T, std::vector<event>>> {};

// Calls f(kernel, reductions...) with the arguments of a parallel_for after its range: any number of
// reductions, then the kernel.
template <typename F, typename Arguments, std::size_t... I>
void split_kernel_arguments(const F& f, const Arguments& arguments, std::index_sequence<I...>) {
  f(std::get<std::tuple_size_v<Arguments> - 1>(arguments), std::get<I>(arguments)...);
}

}  // namespace detail

class handler {
 public:
  explicit handler(std::shared_ptr<detail::queue_impl> queue) : queue_(std::move(queue)) {}

  template <typename KernelName = void, int Dims, typename... Rest>
  void parallel_for(range<Dims> extent, Rest&&... rest) {
    launch([&](const auto& kernel, const auto&... reductions) { detail::run_range(extent, kernel, reductions...); },
           std::forward<Rest>(rest)...);
  }

  template <typename KernelName = void, int Dims, typename... Rest>
  void parallel_for(nd_range<Dims> extent, Rest&&... rest) {
    launch(
        [&](const auto& kernel, const auto&... reductions) {
          detail::run_nd_range(extent, kernel, local_memory_.bytes(), reductions...);
        },
        std::forward<Rest>(rest)...);
  }

  template <typename KernelName = void, typename Kernel>
  void single_task(const Kernel& kernel) {
    launch([](const auto& k) { detail::run_range(range<1>(1), [&](item<1>) { k(); }); }, kernel);
  }

  // Runs on the host, in order with the queue's other commands.
  template <typename F>
  void host_task(const F& task) {
    task();
  }

  void memcpy(void* destination, const void* source, std::size_t bytes) {
    detail::copy_memory(destination, source, bytes);
  }
  template <typename T>
  void copy(const T* source, T* destination, std::size_t count) {
    detail::copy_memory(destination, source, count * sizeof(T));
  }
  void memset(void* pointer, int value, std::size_t bytes) { std::memset(pointer, value, bytes); }
  template <typename T>
  void fill(T* pointer, const T& pattern, std::size_t count) {
    parallel_for(range<1>(count), [=](id<1> i) { pointer[i] = pattern; });
  }
  // Every element the accessor reaches; an accessor spans its whole buffer.
  template <typename T, int Dims, access_mode Mode, target Target>
  void fill(accessor<T, Dims, Mode, Target> destination, const T& value) {
    static_assert(Mode != access_mode::read, "fill writes through its accessor");
    fill(destination.get_pointer(), value, destination.size());
  }

  // Commands run in submission order, so there is nothing to wait for.
  void depends_on(const event&) {}
  void depends_on(const std::vector<event>&) {}

  // Runtime use: the device the commands run on, and local memory for local accessors.
  detail::device_impl& device() const { return queue_->device(); }
  std::size_t add_local_memory(std::size_t bytes, std::size_t alignment) { return local_memory_.add(bytes, alignment); }

 private:
  // run(kernel, reductions...) executes a launch unless the device was told to fail it.
  template <typename Run, typename... Rest>
  void launch(const Run& run, Rest&&... rest) {
    if (std::exception_ptr failure = queue_->device().begin_launch()) {
      detail::post_async_error(failure);
      return;
    }
    detail::split_kernel_arguments(run, std::forward_as_tuple(std::forward<Rest>(rest)...),
                                   std::make_index_sequence<sizeof...(Rest) - 1>{});
  }

  std::shared_ptr<detail::queue_impl> queue_;
  detail::local_memory_layout local_memory_;
};

}  // namespace sycl
