// GetDevices and FreeDevices over simulated devices of hostile descriptions, and null pointers.
#include <cstdint>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  const fuzz::fuzzed_devices devices(in);
  fuzz::reset_host(0);
  // Either output pointer may be left null; the array is checked and freed only when both are
  // given.
  const bool with_records = !in.chance(16), with_count = !in.chance(16);

  DeviceRecord* records = nullptr;
  std::int32_t count = -1;
  GetDevices(with_records ? &records : nullptr, with_count ? &count : nullptr);
  if (with_records && with_count) {
    fuzz::check(records != nullptr, "GetDevices gave no array");
    // The count may hold one device more than were simulated, but never a negative number.
    fuzz::check(count >= 0 && static_cast<std::size_t>(count) <= devices.simulated().size() + 1,
                "GetDevices counted devices that do not exist");
    for (std::int32_t i = 0; i < count; ++i) fuzz::check_device_record(records[i]);
    FreeDevices(records);
  }
  if (in.chance(32)) FreeDevices(nullptr);

  const fuzz::host_log& log = fuzz::host();
  // Even with a null output pointer, GetDevices must report no error at all, through either list.
  fuzz::check(log.run_errors.empty() && log.device_errors.empty(), "GetDevices reported an error");
  fuzz::check(!log.forbidden_slot_called, "a slot the device part never calls was called");
  return 0;
}
