// What the runtime knows of one device: its description, and for simulated devices their separate memory,
// counters and injected faults.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "hostsycl/info.hpp"
#include "kept_blocks.hpp"

namespace sycl::detail {

struct device_description {
  int backend_id = static_cast<int>(backend::omp);
  info::device_type type = info::device_type::cpu;
  std::string name;
  std::string vendor;
  std::string driver_version;
  std::string architecture;
  std::map<int, std::uint64_t> properties;  // numbered unsigned properties
  std::uint64_t unlisted_property = 0;      // value of every property not in the map
  std::set<int> aspects;                    // numbered support aspects present
  bool all_aspects = false;
  std::size_t memory_capacity = SIZE_MAX;    // device memory in bytes
  std::vector<std::size_t> sub_group_sizes;  // the sub-group sizes its kernels may run with, ascending
};

// Event counts of a device, for tests.
struct device_counters {
  std::size_t allocations = 0;
  std::size_t frees = 0;
  std::size_t bytes_in_use = 0;
  std::size_t copies_to_device = 0;
  std::size_t copies_to_host = 0;
  std::size_t kernel_launches = 0;
};

class device_impl : public std::enable_shared_from_this<device_impl> {
 public:
  device_impl(device_description description, bool simulated)
      : description_(std::move(description)), simulated_(simulated) {}

  const device_description& description() const { return description_; }

  // A simulated device keeps its data in allocations of its own, apart from host memory; the host device
  // works in host memory directly.
  bool has_separate_memory() const { return simulated_; }
  bool is_cpu() const { return description_.type == info::device_type::cpu; }
  std::uint64_t property(int number) const;
  bool has_aspect(int number) const;

  // Device memory: null when the capacity would be exceeded or the host is out of memory. Simulated
  // allocations are filled with a poison pattern so that reading data nobody wrote is noticed; the host device
  // hands out large blocks released before when it has some of about the size.
  void* allocate(std::size_t bytes, std::size_t alignment = 64);
  void deallocate(void* pointer, std::size_t bytes) noexcept;

  void count_copy_to_device() { ++copies_to_device_; }
  void count_copy_to_host() { ++copies_to_host_; }

  // Called before every kernel launch: the error to post instead of running it, if one is injected.
  std::exception_ptr begin_launch();
  void fail_launch(std::size_t launches_from_now, std::exception_ptr error);

  device_counters counters() const;

 private:
  struct injected_failure {
    std::size_t launch;
    std::exception_ptr error;
  };

  device_description description_;
  bool simulated_;
  std::atomic<std::size_t> allocations_{0}, frees_{0}, bytes_in_use_{0};
  std::atomic<std::size_t> copies_to_device_{0}, copies_to_host_{0}, kernel_launches_{0};
  std::mutex failures_mutex_;
  std::vector<injected_failure> failures_;
  kept_blocks kept_;  // the host device's released large blocks
};

// Host memory aligned to at least 64 bytes (and to alignment, a power of two); null when none is left.
// Released with std::free.
void* aligned_host_allocation(std::size_t bytes, std::size_t alignment);

// Devices known to the runtime: the host device first, then registered simulated devices in order.
std::vector<std::shared_ptr<device_impl>> registered_devices();
const std::shared_ptr<device_impl>& host_device();
void register_device(std::shared_ptr<device_impl> device);
void unregister_device(const device_impl* device);
void set_host_device_visible(bool visible);

}  // namespace sycl::detail
