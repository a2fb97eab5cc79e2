// For tests: simulated devices that run kernels on the host but keep their memory apart, as a GPU does, with
// counters of what crossed and faults to inject; simulated work, by which launches learn their cost; the order
// of work-items; the threads of launches.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "hostsycl/detail/work_clock.hpp"
#include "hostsycl/detail/work_item_order.hpp"
#include "hostsycl/detail/worker_pool.hpp"
#include "hostsycl/runtime_queries.hpp"

namespace hostsycl::testing {

struct device_config {
  int backend_id = cuda;  // a backend_number
  sycl::info::device_type type = sycl::info::device_type::gpu;
  std::string name = "Simulated GPU";
  std::string vendor = "Simulated vendor";
  std::string driver_version = "1.0";
  std::string architecture = "sm_86";
  std::map<int, std::uint64_t> properties;  // by property_number; those not listed read 0
  std::set<int> aspects = {usm_device_allocations_aspect, usm_host_allocations_aspect};  // aspect_numbers present
  std::size_t memory_capacity = std::size_t{1} << 30;
  std::vector<std::size_t> sub_group_sizes = {32};  // a GPU's warp
};

using device_counters = sycl::detail::device_counters;

// Registers a device for as long as it lives; it is enumerated after the host device and earlier simulated ones.
class simulated_device {
 public:
  explicit simulated_device(device_config config);
  ~simulated_device();
  simulated_device(const simulated_device&) = delete;
  simulated_device& operator=(const simulated_device&) = delete;

  sycl::device device() const;
  device_counters counters() const;

  // The launch that comes this many launches from now (1 = the next) posts the error instead of running.
  void fail_launch(std::size_t launches_from_now, std::exception_ptr error);

 private:
  std::shared_ptr<sycl::detail::device_impl> impl_;
};

// Hides the host device from enumeration for as long as it lives.
class hidden_host_device {
 public:
  hidden_host_device();
  ~hidden_host_device();
  hidden_host_device(const hidden_host_device&) = delete;
  hidden_host_device& operator=(const hidden_host_device&) = delete;
};

// Posts an asynchronous error now, as a device would.
void post_async_error(std::exception_ptr error);
std::size_t pending_async_errors();

// Live allocations of host (pinned) USM memory, over all contexts.
std::size_t live_host_allocations();

// For as long as it lives, launches time their work on simulated clocks, one per thread, that move only by
// advance(): what the runtime learns of a kernel's cost, and so where its launches run, follows from the work
// its items declare alone, whatever the load of the machine.
class simulated_work_clock {
 public:
  simulated_work_clock() { sycl::detail::simulated_work_scopes.fetch_add(1, std::memory_order_relaxed); }
  ~simulated_work_clock() { sycl::detail::simulated_work_scopes.fetch_sub(1, std::memory_order_relaxed); }
  simulated_work_clock(const simulated_work_clock&) = delete;
  simulated_work_clock& operator=(const simulated_work_clock&) = delete;

  // Called by a work-item: it worked this long, on the calling thread.
  static void advance(std::chrono::nanoseconds work) { sycl::detail::simulated_work_nanoseconds += work.count(); }
};

// What the runtime has learnt of a kernel's cost from its launches: the time of one work-item on one thread, or
// nothing while no launch has taught it.
template <typename Kernel>
std::optional<float> learnt_nanoseconds_per_item(const Kernel&) {
  const float learnt = sycl::detail::launch_cost<Kernel>::nanoseconds_per_item();
  if (learnt < 0.0f) return std::nullopt;
  return learnt;
}

// Called by a work-item: the number of threads its launch was shared out among, whether or not they all arrived;
// 1 when the launch ran on the calling thread alone.
inline std::size_t threads_of_running_launch() { return sycl::detail::running_launch_members; }

// For as long as it lives, the runtime's workers join no launch, as when other programs hold every core: each
// launch is done by the thread that makes it.
class held_workers {
 public:
  held_workers() { sycl::detail::workers_held.fetch_add(1, std::memory_order_relaxed); }
  ~held_workers() { sycl::detail::workers_held.fetch_sub(1, std::memory_order_relaxed); }
  held_workers(const held_workers&) = delete;
  held_workers& operator=(const held_workers&) = delete;
};

using work_item_order = sycl::detail::work_item_order;
using sycl::detail::parse_work_item_order;

// For as long as it lives, launches run their work-items in the given order, whatever HOSTSYCL_WORK_ITEM_ORDER
// says.
class scoped_work_item_order {
 public:
  explicit scoped_work_item_order(work_item_order order) : previous_(sycl::detail::set_work_item_order(order)) {}
  ~scoped_work_item_order() { sycl::detail::set_work_item_order(previous_); }
  scoped_work_item_order(const scoped_work_item_order&) = delete;
  scoped_work_item_order& operator=(const scoped_work_item_order&) = delete;

 private:
  std::optional<work_item_order> previous_;
};

}  // namespace hostsycl::testing
