// platform: the devices of one backend; context: the devices that share memory allocations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device.hpp"

namespace sycl {
namespace detail {

class context_impl {
 public:
  explicit context_impl(std::vector<std::shared_ptr<device_impl>> devices) : devices_(std::move(devices)) {}
  explicit context_impl(int backend_id) : backend_id_(backend_id) {}

  // A platform's default context lists the platform's devices as they are registered now.
  std::vector<std::shared_ptr<device_impl>> devices() const;

 private:
  int backend_id_ = -1;  // the platform of a default context; -1 for a context of chosen devices
  std::vector<std::shared_ptr<device_impl>> devices_;
};

const std::shared_ptr<context_impl>& default_context(int backend_id);
std::string platform_name(int backend_id);

}  // namespace detail

class platform {
 public:
  explicit platform(int backend_id) : backend_id_(backend_id) {}

  std::vector<device> get_devices(info::device_type type = info::device_type::all) const;
  backend get_backend() const noexcept { return static_cast<backend>(backend_id_); }

  template <typename Descriptor>
  typename Descriptor::return_type get_info() const {
    if constexpr (std::is_same_v<Descriptor, info::platform::name>)
      return detail::platform_name(backend_id_);
    else if constexpr (std::is_same_v<Descriptor, info::platform::vendor>)
      return "hostsycl";
    else if constexpr (std::is_same_v<Descriptor, info::platform::version>)
      return "SYCL 2020";
    else
      static_assert(sizeof(Descriptor) == 0, "unknown platform information descriptor");
  }

  static std::vector<platform> get_platforms();

  friend bool operator==(const platform& a, const platform& b) { return a.backend_id_ == b.backend_id_; }

 private:
  int backend_id_;
};

class context {
 public:
  context();  // the default context of the default device's platform
  explicit context(const device& dev)
      : impl_(std::make_shared<detail::context_impl>(std::vector<std::shared_ptr<detail::device_impl>>{dev.impl()})) {}

  std::vector<device> get_devices() const;
  platform get_platform() const;

  friend bool operator==(const context& a, const context& b) { return a.impl_ == b.impl_; }

  explicit context(std::shared_ptr<detail::context_impl> impl) : impl_(std::move(impl)) {}
  const std::shared_ptr<detail::context_impl>& impl() const { return impl_; }

 private:
  std::shared_ptr<detail::context_impl> impl_;
};

}  // namespace sycl
