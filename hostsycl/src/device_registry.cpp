/*
 * Describes the host device and keeps the simulated devices in registration order; enumeration
 * lists the host first, while it is visible, and then the simulated devices. allocate and
 * deallocate count simulated memory against a capacity in whole 64-byte lines and fill each new
 * simulated block with a poison byte; the host device instead reuses freed blocks through
 * kept_blocks. begin_launch numbers each launch and, on a simulated device, hands back an injected
 * error once its launch number comes due. The sycl::device members at the end answer aspect
 * queries and list devices platform by platform.
 */
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hostsycl/detail/device_impl.hpp"
#include "hostsycl/device.hpp"
#include "hostsycl/platform.hpp"
#include "hostsycl/runtime_queries.hpp"
#include "hostsycl/selector.hpp"

namespace sycl::detail {
namespace {

// Every allocation of a simulated device starts as this byte, so that data nobody wrote reads as NaN.
constexpr unsigned char poison_byte = 0xFF;

device_description host_description() {
  device_description d;
  d.backend_id = static_cast<int>(backend::omp);
  d.type = info::device_type::cpu;
  d.name = "AdaptiveCpp OpenMP host device";
  d.vendor = "the AdaptiveCpp project";
  d.driver_version = "1.2";
  d.architecture = "<native-cpu>";
  // On the host device, properties not listed read UINT64_MAX.
  d.unlisted_property = UINT64_MAX;
  d.all_aspects = true;
  // Work-items of a group run one after another on one thread, so none are in step with others: each is a
  // sub-group of its own.
  d.sub_group_sizes = {1};
  return d;
}

struct registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<device_impl>> simulated;
  bool host_visible = true;
};

registry& the_registry() {
  static registry r;
  return r;
}

// Device memory is counted in whole 64-byte lines, as allocations are made.
std::size_t accounted_bytes(std::size_t bytes) { return std::max<std::size_t>(64, (bytes + 63) / 64 * 64); }

}  // namespace

void* aligned_host_allocation(std::size_t bytes, std::size_t alignment) {
  // The alignment is at least 64 and the size is rounded up to a multiple of it: 100 bytes at
  // alignment 16 becomes 128 bytes at 64, and 0 bytes becomes 64. If rounding passes SIZE_MAX,
  // rounded ends below bytes and null is returned.
  alignment = std::max<std::size_t>(alignment, 64);
  const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + alignment - 1) / alignment * alignment;
  return rounded >= bytes ? std::aligned_alloc(alignment, rounded) : nullptr;
}

namespace {

// A kept block when one fits, else a fresh one; when no memory is left the kept blocks go back first.
void* kept_or_fresh_block(kept_blocks& kept, std::size_t bytes, std::size_t alignment) {
  // The request for a kept block uses the same 64-byte minimum alignment that a fresh allocation
  // gets.
  if (void* block = kept.take(bytes, std::max<std::size_t>(alignment, 64))) return block;
  if (void* block = aligned_host_allocation(bytes, alignment)) return block;
  // Freeing the kept blocks may leave room for the retry to succeed.
  kept.release();
  return aligned_host_allocation(bytes, alignment);
}

}  // namespace

std::uint64_t device_impl::property(int number) const {
  const auto found = description_.properties.find(number);
  return found != description_.properties.end() ? found->second : description_.unlisted_property;
}

bool device_impl::has_aspect(int number) const {
  return description_.all_aspects || description_.aspects.count(number) != 0;
}

void* device_impl::allocate(std::size_t bytes, std::size_t alignment) {
  const std::size_t accounted = accounted_bytes(bytes);
  // accounted_bytes wraps for sizes near SIZE_MAX; this test turns that case into a failed
  // allocation.
  if (accounted < bytes) return nullptr;
  if (simulated_) {
    // The compare-exchange loop reserves the bytes without a lock, and std::min keeps the
    // subtraction from going below zero. Example: with a capacity of 1024 and 960 in use, a
    // 100-byte request counts as 128, which exceeds the 64 left, so null is returned.
    std::size_t in_use = bytes_in_use_.load();
    do {
      if (accounted > description_.memory_capacity - std::min(in_use, description_.memory_capacity)) return nullptr;
    } while (!bytes_in_use_.compare_exchange_weak(in_use, in_use + accounted));
  }
  void* memory = simulated_ ? aligned_host_allocation(bytes, alignment) : kept_or_fresh_block(kept_, bytes, alignment);
  if (memory == nullptr) {
    // The reservation is given back when the host allocation itself fails.
    if (simulated_) bytes_in_use_ -= accounted;
    return nullptr;
  }
  if (simulated_) std::memset(memory, poison_byte, bytes);
  ++allocations_;
  return memory;
}

void device_impl::deallocate(void* pointer, std::size_t bytes) noexcept {
  if (pointer == nullptr) return;
  if (simulated_) {
    std::free(pointer);
    bytes_in_use_ -= accounted_bytes(bytes);
  } else {
    kept_.keep(pointer, bytes);
  }
  ++frees_;
}

std::exception_ptr device_impl::begin_launch() {
  // Every device numbers its launches, but only simulated devices look for injected failures.
  const std::size_t launch = ++kernel_launches_;
  if (!simulated_) return nullptr;
  std::lock_guard lock(failures_mutex_);
  const auto due = std::find_if(failures_.begin(), failures_.end(),
                                [launch](const injected_failure& f) { return f.launch == launch; });
  if (due == failures_.end()) return nullptr;
  // Each injected failure fires once and is then removed.
  std::exception_ptr error = due->error;
  failures_.erase(due);
  return error;
}

void device_impl::fail_launch(std::size_t launches_from_now, std::exception_ptr error) {
  std::lock_guard lock(failures_mutex_);
  // The target is the current count plus the offset: after 5 launches, fail_launch(1, e) aims at
  // launch 6, which is the next begin_launch.
  failures_.push_back({kernel_launches_.load() + launches_from_now, std::move(error)});
}

device_counters device_impl::counters() const {
  return {allocations_.load(),      frees_.load(),          bytes_in_use_.load(),
          copies_to_device_.load(), copies_to_host_.load(), kernel_launches_.load()};
}

const std::shared_ptr<device_impl>& host_device() {
  static const std::shared_ptr<device_impl> host = std::make_shared<device_impl>(host_description(), false);
  return host;
}

std::vector<std::shared_ptr<device_impl>> registered_devices() {
  registry& r = the_registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::shared_ptr<device_impl>> devices;
  // The host device comes first, then the simulated devices in the order they were registered.
  if (r.host_visible) devices.push_back(host_device());
  devices.insert(devices.end(), r.simulated.begin(), r.simulated.end());
  return devices;
}

void register_device(std::shared_ptr<device_impl> device) {
  registry& r = the_registry();
  std::lock_guard lock(r.mutex);
  r.simulated.push_back(std::move(device));
}

void unregister_device(const device_impl* device) {
  registry& r = the_registry();
  std::lock_guard lock(r.mutex);
  // Removal is by identity; device lists already returned keep their shared pointers.
  std::erase_if(r.simulated, [device](const auto& d) { return d.get() == device; });
}

void set_host_device_visible(bool visible) {
  registry& r = the_registry();
  std::lock_guard lock(r.mutex);
  r.host_visible = visible;
}

// The compute unit count follows OpenMP's maximum thread count.
std::uint32_t max_compute_units() { return static_cast<std::uint32_t>(omp_get_max_threads()); }

}  // namespace sycl::detail

namespace sycl {

device::device() : device(detail::select_device(default_selector_v)) {}

bool device::has(aspect a) const {
  switch (a) {
    case aspect::cpu:
      return is_cpu();
    case aspect::gpu:
      return is_gpu();
    case aspect::accelerator:
      return is_accelerator();
    case aspect::usm_device_allocations:
      return impl_->has_aspect(hostsycl::usm_device_allocations_aspect);
    case aspect::usm_host_allocations:
      return impl_->has_aspect(hostsycl::usm_host_allocations_aspect);
    case aspect::usm_shared_allocations:
      return impl_->has_aspect(hostsycl::usm_shared_allocations_aspect);
    default:
      // Aspects with no mapping are reported present only by a device that reports all aspects.
      return impl_->description().all_aspects;
  }
}

// Lists the devices of each platform in turn, in platform order.
std::vector<device> device::get_devices(info::device_type type) {
  std::vector<device> devices;
  for (const platform& p : platform::get_platforms())
    for (const device& d : p.get_devices(type)) devices.push_back(d);
  return devices;
}

platform device::get_platform() const { return platform(impl_->description().backend_id); }

}  // namespace sycl
