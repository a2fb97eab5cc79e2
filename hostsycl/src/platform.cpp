/*
 * Maps backends to platforms: a platform is a backend number, and its devices are the registered
 * devices with that number, read through one shared default context per backend. Platforms are
 * listed in the order their backends first appear among the registered devices.
 */
#include "hostsycl/platform.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "hostsycl/selector.hpp"

namespace sycl::detail {

std::vector<std::shared_ptr<device_impl>> context_impl::devices() const {
  // A context with a negative backend number answers with its own stored list; any other context
  // rebuilds its list from the registry on each call, so devices registered later appear in it.
  if (backend_id_ < 0) return devices_;
  std::vector<std::shared_ptr<device_impl>> platform_devices;
  for (auto& d : registered_devices())
    if (d->description().backend_id == backend_id_) platform_devices.push_back(d);
  return platform_devices;
}

// One default context per platform: all queues made from devices of a platform share it.
const std::shared_ptr<context_impl>& default_context(int backend_id) {
  static std::mutex mutex;
  static std::map<int, std::shared_ptr<context_impl>> contexts;
  std::lock_guard lock(mutex);
  std::shared_ptr<context_impl>& context = contexts[backend_id];
  if (!context) context = std::make_shared<context_impl>(backend_id);
  // The returned reference stays valid because std::map never moves its elements once they are
  // inserted.
  return context;
}

std::string platform_name(int backend_id) {
  switch (static_cast<backend>(backend_id)) {
    case backend::cuda:
      return "CUDA";
    case backend::hip:
      return "HIP";
    case backend::level_zero:
      return "Level Zero";
    case backend::opencl:
      return "OpenCL";
    case backend::omp:
      return "OpenMP";
  }
  return "Unknown";
}

}  // namespace sycl::detail

namespace sycl {

std::vector<platform> platform::get_platforms() {
  std::vector<platform> platforms;
  for (const auto& d : detail::registered_devices()) {
    const platform p(d->description().backend_id);
    if (std::find(platforms.begin(), platforms.end(), p) == platforms.end()) platforms.push_back(p);
  }
  return platforms;
}

std::vector<device> platform::get_devices(info::device_type type) const {
  std::vector<device> devices;
  for (const auto& d : detail::default_context(backend_id_)->devices())
    if (type == info::device_type::all || d->description().type == type) devices.emplace_back(d);
  return devices;
}

// A default-built context is the default context of the backend of the device that default
// selection picks.
context::context() : context(detail::default_context(static_cast<int>(device().get_backend()))) {}

std::vector<device> context::get_devices() const {
  std::vector<device> devices;
  for (const auto& d : impl_->devices()) devices.emplace_back(d);
  return devices;
}

platform context::get_platform() const {
  const auto devices = impl_->devices();
  // A context with no devices reports the OpenMP platform.
  return platform(devices.empty() ? static_cast<int>(backend::omp) : devices.front()->description().backend_id);
}

}  // namespace sycl
