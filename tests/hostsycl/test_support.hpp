// Helpers shared by the runtime's tests: a fixture that keeps the process-wide error list clean, a handler that
// records what it receives, and USM arrays that free themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

namespace hostsycl_test {

inline sycl::device host_device() { return sycl::device(sycl::cpu_selector_v); }

// Takes every pending asynchronous error and drops it.
inline void drain_async_errors() {
  sycl::queue sink(host_device(), sycl::async_handler([](sycl::exception_list) {}));
  sink.throw_asynchronous();
}

// Pending errors are shared by the whole process: each test starts with none and must leave none, so that a
// stray error is blamed on the test that caused it and never reaches another test's handler.
class runtime_test : public ::testing::Test {
 protected:
  void SetUp() override { drain_async_errors(); }
  void TearDown() override {
    EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u) << "the test left asynchronous errors pending";
    drain_async_errors();
  }
};

// Records every call of an asynchronous handler. Must outlive the queues that use its handler.
struct error_log {
  int calls = 0;
  std::vector<std::exception_ptr> errors;

  sycl::async_handler handler() {
    return [this](sycl::exception_list list) {
      ++calls;
      for (const std::exception_ptr& e : list) errors.push_back(e);
    };
  }
};

inline std::string message_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "<not a std::exception>";
  }
}

// The code of a sycl::exception; errc::success stands for an error of any other type.
inline sycl::errc errc_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const sycl::exception& e) {
    return static_cast<sycl::errc>(e.code().value());
  } catch (...) {
    return sycl::errc::success;
  }
}

// A queue on the host device and one on a simulated GPU of the given memory, both reporting to one log.
template <std::size_t GpuMemory = std::size_t{1} << 30>
class host_and_gpu_test : public runtime_test {
 protected:
  error_log log;
  hostsycl::testing::simulated_device gpu{hostsycl::testing::device_config{.memory_capacity = GpuMemory}};
  sycl::queue host_q{host_device(), log.handler()};
  sycl::queue gpu_q{gpu.device(), log.handler()};
};

template <typename T>
struct usm_deleter {
  sycl::context context;
  void operator()(T* p) const { sycl::free(p, context); }
};
template <typename T>
using usm_array = std::unique_ptr<T[], usm_deleter<T>>;

// Shared memory of n elements set to value.
template <typename T>
usm_array<T> shared_array(const sycl::queue& q, std::size_t n, T value = T{}) {
  T* p = sycl::malloc_shared<T>(n, q);
  if (p == nullptr && n > 0) throw std::bad_alloc();
  for (std::size_t i = 0; i < n; ++i) p[i] = value;
  return usm_array<T>(p, usm_deleter<T>{q.get_context()});
}

// A well-spread deterministic sequence, for test data that looks random.
inline std::uint64_t scramble(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

template <typename T>
using global_atomic = sycl::atomic_ref<T, sycl::memory_order::relaxed, sycl::memory_scope::device,
                                       sycl::access::address_space::global_space>;

using hostsycl::testing::work_item_order;

// The orders a launch may run its work-items in, for what must hold under each.
inline constexpr work_item_order every_work_item_order[] = {work_item_order::in_order(), work_item_order::reversed(),
                                                            work_item_order::shuffled(1),
                                                            work_item_order::shuffled(0x5eed)};

inline std::string name_of(const work_item_order& order) {
  switch (order.how) {
    case work_item_order::arrangement::in_order:
      return "in order";
    case work_item_order::arrangement::reversed:
      return "reversed";
    case work_item_order::arrangement::shuffled:
      break;
  }
  return "shuffled:" + std::to_string(order.seed);
}

// What run() returns when launches run their work-items in the given order.
template <typename Run>
auto with_work_item_order(const work_item_order& order, const Run& run) {
  const hostsycl::testing::scoped_work_item_order scope(order);
  return run();
}

// Calls body() once under each work-item order.
template <typename Body>
void under_every_work_item_order(const Body& body) {
  for (const work_item_order& order : every_work_item_order) {
    SCOPED_TRACE(name_of(order));
    with_work_item_order(order, body);
  }
}

// Launch sizes on either side of the runtime's switch from a serial loop to a parallel region.
inline constexpr std::size_t small_launch = 251;
inline constexpr std::size_t large_launch = std::size_t{1} << 20;

}  // namespace hostsycl_test
