// GetDeviceInfo and FreeDeviceInfo on queues of simulated devices of hostile descriptions, and null pointers.
#include <cstdint>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  const fuzz::fuzzed_devices devices(in);
  PelorinQueue* queue = nullptr;
  bool opened_here = false;
  // The first byte picks no queue, the shared processor queue, or a queue on one of the simulated
  // devices; with no simulated devices the third choice leaves the queue null.
  switch (in.byte() % 3) {
    case 0:
      break;
    case 1:
      queue = fuzz::cpu_queue();
      break;
    default:
      if (!devices.simulated().empty()) {
        queue = fuzz::open_queue(devices.simulated()[in.byte() % devices.simulated().size()]->device());
        opened_here = true;
      }
      break;
  }
  // The log is cleared after the queue is opened, so the checks below see only what GetDeviceInfo
  // reports; a cancel count of 0 never answers yes.
  fuzz::reset_host(0);

  DeviceRecord* record = GetDeviceInfo(queue);

  const fuzz::host_log& log = fuzz::host();
  if (record != nullptr) fuzz::check_device_record(*record);
  if (queue == nullptr) fuzz::check(record == nullptr, "a record of no queue's device");
  if (queue != nullptr && record == nullptr) fuzz::check(!log.device_errors.empty(), "no record and no error reported");
  fuzz::check(!log.forbidden_slot_called, "a slot the device part never calls was called");
  FreeDeviceInfo(record);
  if (in.chance(32)) FreeDeviceInfo(nullptr);
  // Only a queue opened in this call is destroyed, because the processor queue is shared by every
  // input.
  if (opened_here) DestroySyclQueue(queue);
  return 0;
}
