#include "queues.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "async_errors.hpp"
#include "callbacks.hpp"
#include "device_names.hpp"
#include "pinned_pools.hpp"

namespace {

// Sends the standard error stream to the null device, so that the runtime's diagnostics do not reach the
// host's console. The previous stream buffer comes back when the library is unloaded: the host's std::cerr
// must not keep writing into a buffer that is gone.
class standard_error_silencer {
 public:
  standard_error_silencer() : sink_("/dev/null"), original_(std::cerr.rdbuf()) {}
  ~standard_error_silencer() { std::cerr.rdbuf(original_); }
  standard_error_silencer(const standard_error_silencer&) = delete;
  standard_error_silencer& operator=(const standard_error_silencer&) = delete;

  void silence() { std::cerr.rdbuf(sink_.rdbuf()); }

 private:
  std::ofstream sink_;
  std::streambuf* original_;
};

void silence_standard_error() {
  static standard_error_silencer silencer;
  silencer.silence();
}

// Fields of a specification split at every '/', empty fields kept.
std::vector<std::string_view> split_fields(std::string_view specification) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t slash = specification.find('/', start);
    fields.push_back(specification.substr(start, slash - start));
    if (slash == std::string_view::npos) return fields;
    start = slash + 1;
  }
}

sycl::queue* open_queue(const sycl::device& device) {
  return new sycl::queue(device, queue_async_handler{}, sycl::property::queue::in_order{});
}

sycl::queue* open_named_queue(std::string_view specification) {
  if (specification == "cpu")
    return new sycl::queue(sycl::cpu_selector_v, queue_async_handler{}, sycl::property::queue::in_order{});
  const std::vector<std::string_view> fields = split_fields(specification);
  constexpr std::size_t required_fields = 5;
  if (fields.size() < required_fields) return nullptr;
  if (fields[1] == "HIP") return nullptr;
  const auto text = [&](std::size_t i) { return std::string(fields[i]); };
  const device_record wanted(type_code_of_word(fields[0]), text(1).c_str(), text(2).c_str(), text(3).c_str(),
                             text(4).c_str());
  for (const sycl::device& device : sycl::device::get_devices()) {
    std::optional<device_record> candidate;
    try {
      candidate.emplace(device);
    } catch (const sycl::exception&) {
      throw;
    } catch (const std::exception&) {
      continue;  // a device whose driver text cannot be read is not listed either, so it cannot be the one named
    }
    if (!candidate->same_device(wanted)) continue;
    return candidate->driver_outdated ? nullptr : open_queue(device);
  }
  return nullptr;
}

// Sends a failure of a device function as the host sees it: the prefix, then the exception's own text.
void report_device_failure(const std::string& prefix, const std::string& unknown_text) {
  try {
    throw;
  } catch (const std::exception& e) {
    report_error(module_id::device, prefix);
    report_error(module_id::device, e.what());
  } catch (...) {
    report_error(module_id::device, unknown_text);
  }
}

}  // namespace

// The words are "Cpu", "CpuAccelerated", "GpuIntegrated", "GpuDiscrete" and "Accelerator".
std::int32_t type_code_of_word(std::string_view word) {
  switch (string_hash(word)) {
    case 0x0b8a1051:
      return native_cpu_type;
    case 0x504a2f1e:
      return other_cpu_type;
    case 0x54c35c5c:
      return integrated_gpu_type;
    case 0x150d17a8:
      return discrete_gpu_type;
    case 0xcb60d22e:
      return other_device_type;
    default:
      return 0;
  }
}

sycl::queue* create_queue(const char* specification, const Callbacks* callbacks) noexcept {
  try {
    if (callbacks != nullptr) keep_callbacks(module_id::device, *callbacks);
    silence_standard_error();
    if (specification == nullptr) return nullptr;
    return open_named_queue(specification);
  } catch (...) {
    return nullptr;  // the host learns only that no queue was opened
  }
}

void destroy_queue(sycl::queue* queue) noexcept {
  if (queue == nullptr) return;
  try {
    try {
      release_pinned_pools(*queue);
    } catch (...) {
      report_device_failure("Exception caught while deactivating device: ",
                            "Unknown exception caught while deactivating device");
      return;  // the queue stays: releasing it now could fail the same way
    }
    delete queue;
  } catch (...) {
    // Reporting failed; nothing else can tell the host.
  }
}

DeviceRecord* describe_queue_device(const sycl::queue* queue) noexcept {
  if (queue == nullptr) return nullptr;
  try {
    try {
      return new device_record(queue->get_device());
    } catch (...) {
      report_device_failure("Exception caught while getting device info: ",
                            "Unknown exception caught while getting device info");
      return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
}

void free_device_description(DeviceRecord* record) noexcept { delete static_cast<device_record*>(record); }
