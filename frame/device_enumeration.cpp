/*
 * Finds the devices the library lists. usable_devices walks the runtime's devices, filters them by
 * backend, memory and USM support, checks the CUDA architecture and runs a tiny add kernel on
 * each. It remembers failed cards by name and vendor number so that their other entries are
 * skipped. list_devices wraps this for the host, framing the scan with info texts and packing the
 * result into a counted record array.
 */
#include "device_enumeration.hpp"

#include <string>
#include <unordered_set>

#include "callbacks.hpp"
#include "runtime_adapter.hpp"

namespace {

constexpr std::uint64_t min_global_memory = 0x40000000;  // 1 GiB
constexpr int min_cuda_architecture = 60;

// Devices of the same name and vendor number are one card, wherever it is enumerated.
std::string device_key(const sycl::device& device) {
  return device.get_info<sycl::info::device::name>() + "/" +
         std::to_string(static_cast<std::uint32_t>(runtime::property(device, runtime::vendor_id_property)));
}

bool architecture_supported(const sycl::device& device) {
  if (runtime::backend(device) != runtime::cuda) return true;
  const std::string architecture = runtime::architecture(device);
  // For example "sm_86" passes and "sm_52" fails. An architecture with no digits after "sm_" makes
  // stoi_like throw, and usable_devices then treats the device as unexaminable.
  return architecture.starts_with("sm_") && stoi_like(architecture.substr(3)) >= min_cuda_architecture;
}

bool run_self_test(const sycl::device& device) {
  // The handler swallows SYCL errors, which then show as a wrong sum; any other error leaves
  // throw_asynchronous and reaches test_device's retry.
  sycl::queue queue(device, [](sycl::exception_list errors) {
    for (const std::exception_ptr& error : errors) {
      try {
        std::rethrow_exception(error);
      } catch (const sycl::exception&) {
        // A SYCL error shows in the result; anything else fails the attempt.
      }
    }
  });
  int a = 1, b = 2, c = 0;
  {
    sycl::buffer<int, 1> a_buffer(&a, sycl::range<1>(1));
    sycl::buffer<int, 1> b_buffer(&b, sycl::range<1>(1));
    sycl::buffer<int, 1> c_buffer(&c, sycl::range<1>(1));
    queue.submit([&](sycl::handler& cgh) {
      sycl::accessor in_a{a_buffer, cgh, sycl::read_only};
      sycl::accessor in_b{b_buffer, cgh, sycl::read_only};
      sycl::accessor out{c_buffer, cgh, sycl::write_only};
      cgh.parallel_for(a_buffer.get_range(), [=](sycl::id<1> i) { out[i] = in_a[i] + in_b[i]; });
    });
  }
  queue.wait();
  queue.throw_asynchronous();
  return c == 3;
}

}  // namespace

bool test_device(const sycl::device& device) {
  // Only a throwing attempt is retried; an attempt that completes with a wrong sum returns false
  // at once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      return run_self_test(device);
    } catch (...) {
      // Tried once more with a new queue.
    }
  }
  return false;
}

std::vector<device_record> usable_devices() {
  const std::vector<sycl::device> devices = sycl::device::get_devices();
  std::vector<device_record> accepted;
  accepted.reserve(20);
  std::unordered_set<std::string> rejected;
  rejected.reserve(20);
  for (const sycl::device& device : devices) {
    try {
      if (runtime::backend(device) == runtime::hip) continue;
      const std::string key = device_key(device);
      // Only rejected keys are skipped; a card met again after being accepted is examined anew and
      // may be listed twice.
      if (rejected.count(key) != 0) continue;
      if (runtime::property(device, runtime::global_memory_size_property) < min_global_memory ||
          !runtime::has_aspect(device, runtime::usm_device_allocations_aspect)) {
        rejected.insert(key);
        continue;
      }
      device_record record(device);
      // An outdated driver is listed without the architecture check and the self-test.
      if (record.driver_outdated) {
        accepted.push_back(record);
        continue;
      }
      if (!architecture_supported(device) || !test_device(device)) {
        rejected.insert(key);
        continue;
      }
      accepted.push_back(record);
    } catch (...) {
      // A device that cannot be examined is left out, without rejecting its key.
    }
  }
  return accepted;
}

void list_devices(DeviceRecord** records, std::int32_t* count) noexcept {
  *records = nullptr;
  *count = 0;
  // The outputs were set to null and zero first. If the closing info text throws, the filled array
  // and count stay as they were set.
  try {
    const Callbacks& callbacks = module_callbacks(module_id::device);
    callbacks.info("Device scan started (AdaptiveCpp)");
    std::vector<device_record> accepted = usable_devices();
    *records = make_counted_records(accepted);
    *count = static_cast<std::int32_t>(accepted.size());
    callbacks.info("Device scan finished");
  } catch (...) {
    // The enumeration or the output failed: the host still gets a valid empty list when memory allows.
    if (*records == nullptr) {
      try {
        *records = make_counted_records({});
      } catch (...) {
      }
    }
  }
}
