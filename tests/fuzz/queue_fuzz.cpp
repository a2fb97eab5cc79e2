// CreateSyclQueue and DestroySyclQueue over hostile device specifications: any text, "cpu", and the texts of a
// listed device, kept or changed, with simulated devices of hostile descriptions.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"

namespace {

// Words whose string_hash selects the type codes 1 to 5.
const char* const type_words[] = {"", "yezxofc", "sqyifi", "ipopbnk", "ekmqipx", "dn9ib5z"};

struct named_device {
  std::string specification;
  bool must_open = false;
};

// The specification of a device GetDevices lists, perhaps with a sixth field (which changes nothing), a byte
// changed or cut short. It must open the device when unchanged, when the device is current and when its texts
// hold no '/'.
named_device listed_device(fuzz::input& in) {
  DeviceRecord* records = nullptr;
  std::int32_t count = 0;
  GetDevices(&records, &count);
  named_device named;
  if (count > 0) {
    const DeviceRecord& r = records[in.byte() % count];
    const std::string texts = std::string(r.backend) + "/" + r.vendor + "/" + r.name + "/" + r.property47;
    named.specification = std::string(type_words[r.type]) + "/" + texts;
    const bool nameable =
        std::string(r.vendor).find('/') == std::string::npos && std::string(r.name).find('/') == std::string::npos;
    switch (in.byte() % 4) {
      case 0:
        named.must_open = nameable && !r.driver_outdated;
        break;
      case 1:
        named.specification += "/" + in.text(8);
        named.must_open = nameable && !r.driver_outdated;
        break;
      case 2:
        named.specification[in.byte() % named.specification.size()] = static_cast<char>(in.byte() | 1);
        break;
      default:
        named.specification.resize(in.byte() % named.specification.size());
        break;
    }
  }
  FreeDevices(records);
  return named;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  const fuzz::fuzzed_devices devices(in);
  named_device named;
  switch (in.byte() % 4) {
    case 0:
      named.specification = in.text(64);
      break;
    case 1:
      named.specification = "cpu";
      named.must_open = !devices.host_hidden();
      break;
    default:
      named = listed_device(in);
      break;
  }
  const bool with_specification = !in.chance(8);
  const bool with_record = !in.chance(16);
  const Callbacks record = fuzz::device_record();
  fuzz::reset_host(0);

  PelorinQueue* queue =
      CreateSyclQueue(with_specification ? named.specification.c_str() : nullptr, with_record ? &record : nullptr);

  const fuzz::host_log& log = fuzz::host();
  fuzz::check(log.run_errors.empty() && log.device_errors.empty() && log.info.empty(), "CreateSyclQueue sent a text");
  fuzz::check(!log.forbidden_slot_called, "a slot the device part never calls was called");
  if (!with_specification) fuzz::check(queue == nullptr, "a queue without a specification");
  if (with_specification && named.must_open) fuzz::check(queue != nullptr, "the device named was not opened");
  if (queue != nullptr) DestroySyclQueue(queue);
  return 0;
}
