/*
 * Decides whether a device can take a run by allocating its bytes plus a margin and freeing them
 * at once, with the probe's own asynchronous errors dropped. It also works out the figure a
 * MemoryNotice sends to the module's budget-begin slot when constructed and to its budget-end slot
 * when destroyed.
 */
#include "device_memory.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "runtime_adapter.hpp"

namespace {
// Room the run leaves for the runtime and for other work on the device.
constexpr std::uint64_t device_memory_margin = 256ull << 20;
}  // namespace

bool check_device_memory(sycl::queue& queue, std::uint64_t bytes) {
  if (queue.get_device().is_cpu()) return true;
  // Keeps bytes + margin from overflowing: any request within 256 MiB of SIZE_MAX is refused.
  if (bytes > SIZE_MAX - device_memory_margin) return false;
  void* trial = nullptr;
  try {
    const probe_errors_dropped probe(queue);
    trial = sycl::malloc_device(bytes + device_memory_margin, queue);
  } catch (const std::exception&) {
    return false;
  }
  if (trial == nullptr) return false;
  sycl::free(trial, queue.get_context());
  return true;
}

std::uint64_t memory_notice_value(std::uint64_t estimate, const sycl::device& device) {
  const bool gpu = !device.is_cpu() && device.is_gpu();
  const bool discrete = !runtime::has_aspect(device, runtime::host_unified_memory_aspect) &&
                        device.get_info<sycl::info::device::name>().find("Graphics") == std::string::npos;
  // For example, an estimate of 10 MiB gives 64 MiB and one of 500 MiB gives 500 MiB, while a
  // discrete GPU always gets 64 MiB.
  if (gpu && discrete) return minimum_memory_notice;
  return static_cast<std::uint64_t>(
      std::max(static_cast<std::int64_t>(estimate), static_cast<std::int64_t>(minimum_memory_notice)));
}

MemoryNotice::MemoryNotice(std::uint64_t estimate, sycl::queue& queue, const Callbacks& record, module_id module)
    : value_(memory_notice_value(estimate, queue.get_device())), module_(module) {
  // Stored first, so the opening notice already goes through the host's own slots.
  keep_callbacks(module, record);
  module_callbacks(module).memory_budget_begin(value_);
}

MemoryNotice::~MemoryNotice() { module_callbacks(module_).memory_budget_end(value_); }
