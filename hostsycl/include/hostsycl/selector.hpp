// Device selectors: callables that score a device; the device with the highest non-negative score is chosen.
#pragma once

#include "device.hpp"
#include "exception.hpp"

namespace sycl {

// Scores are 500 for a GPU, 300 for a CPU and 100 for any other device. No score is negative, so
// every device is eligible.
inline int default_selector_v(const device& dev) { return dev.is_gpu() ? 500 : dev.is_cpu() ? 300 : 100; }
// The typed selectors score a non-matching device -1, which excludes it from selection.
inline int cpu_selector_v(const device& dev) { return dev.is_cpu() ? 1000 : -1; }
inline int gpu_selector_v(const device& dev) { return dev.is_gpu() ? 1000 : -1; }
inline int accelerator_selector_v(const device& dev) { return dev.is_accelerator() ? 1000 : -1; }

namespace detail {
template <typename Selector>
device select_device(const Selector& selector) {
  const device* best = nullptr;
  // Starting at -1 with a strict > comparison means negative scores are never chosen, and a tie
  // keeps the device listed earlier.
  int best_score = -1;
  const std::vector<device> devices = device::get_devices();
  for (const device& candidate : devices) {
    const int score = selector(candidate);
    if (score > best_score) {
      best = &candidate;
      best_score = score;
    }
  }
  // Reached when every device scores below 0, or when there are no devices at all.
  if (best == nullptr) throw exception(make_error_code(errc::runtime), "No device of requested type available.");
  // best points into the local vector, so the device is copied out before that vector is
  // destroyed.
  return *best;
}
}  // namespace detail

template <typename Selector>
requires std::is_invocable_r_v<int, const Selector&, const device&> device::device(const Selector& selector)
    : device(detail::select_device(selector)) {}

}  // namespace sycl
