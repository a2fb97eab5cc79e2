// device: one compute device, its information and aspects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostsycl/detail/device_impl.hpp"
#include "info.hpp"
#include "runtime_queries.hpp"

namespace sycl {

// Declared here so that get_platform can name the platform type.
class platform;

// A handle on one shared device_impl. Copies share that impl, and equality compares the impl
// pointers, so two devices built from separate impls are unequal even when their descriptions
// match.
class device {
 public:
  device();  // the device the default selector picks
  template <typename Selector>
  requires std::is_invocable_r_v<int, const Selector&, const device&>
  explicit device(const Selector& selector);

  bool is_cpu() const { return impl_->is_cpu(); }
  // Unlike is_cpu, which asks the impl, is_gpu and is_accelerator compare the description's type.
  bool is_gpu() const { return impl_->description().type == info::device_type::gpu; }
  bool is_accelerator() const { return impl_->description().type == info::device_type::accelerator; }

  platform get_platform() const;
  // The backend is the description's numeric backend_id cast to the enum, so the two numberings
  // must agree.
  backend get_backend() const noexcept { return static_cast<backend>(impl_->description().backend_id); }
  bool has(aspect a) const;

  template <typename Descriptor>
  typename Descriptor::return_type get_info() const;

  static std::vector<device> get_devices(info::device_type type = info::device_type::all);

  friend bool operator==(const device& a, const device& b) { return a.impl_ == b.impl_; }

  explicit device(std::shared_ptr<detail::device_impl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detail::device_impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::device_impl> impl_;
};

namespace detail {
std::uint32_t max_compute_units();
}

// Each descriptor is picked at compile time. An unlisted descriptor hits the final static_assert,
// whose condition depends on Descriptor, so it fails only when that descriptor is instantiated.
// Both version and driver_version return the driver version. global_mem_size and
// max_mem_alloc_size both return memory_capacity. The work-group limit is a fixed 1024, and local
// memory is a fixed 65536 bytes; vendor_id casts the property to 32 bits.
template <typename Descriptor>
typename Descriptor::return_type device::get_info() const {
  const detail::device_description& d = impl_->description();
  namespace dev = info::device;
  if constexpr (std::is_same_v<Descriptor, dev::device_type>)
    return d.type;
  else if constexpr (std::is_same_v<Descriptor, dev::name>)
    return d.name;
  else if constexpr (std::is_same_v<Descriptor, dev::vendor>)
    return d.vendor;
  else if constexpr (std::is_same_v<Descriptor, dev::driver_version>)
    return d.driver_version;
  else if constexpr (std::is_same_v<Descriptor, dev::version>)
    return d.driver_version;
  else if constexpr (std::is_same_v<Descriptor, dev::vendor_id>)
    return static_cast<std::uint32_t>(impl_->property(hostsycl::vendor_id_property));
  else if constexpr (std::is_same_v<Descriptor, dev::max_compute_units>)
    return detail::max_compute_units();
  else if constexpr (std::is_same_v<Descriptor, dev::max_work_group_size>)
    return 1024;
  else if constexpr (std::is_same_v<Descriptor, dev::global_mem_size>)
    return d.memory_capacity;
  else if constexpr (std::is_same_v<Descriptor, dev::max_mem_alloc_size>)
    return d.memory_capacity;
  else if constexpr (std::is_same_v<Descriptor, dev::local_mem_size>)
    return 64 * 1024;
  else if constexpr (std::is_same_v<Descriptor, dev::sub_group_sizes>)
    return d.sub_group_sizes;
  else
    static_assert(sizeof(Descriptor) == 0, "unknown device information descriptor");
}

}  // namespace sycl
