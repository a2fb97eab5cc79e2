// DeviceRecord on the library side: a record that owns its strings, with value semantics, and the counted
// array that hands records to the host.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "pelorin_terrain.h"

static_assert(sizeof(DeviceRecord) == 56 && alignof(DeviceRecord) == 8);
static_assert(offsetof(DeviceRecord, type) == 8 && offsetof(DeviceRecord, backend) == 16 &&
              offsetof(DeviceRecord, vendor) == 24 && offsetof(DeviceRecord, name) == 32 &&
              offsetof(DeviceRecord, property47) == 40 && offsetof(DeviceRecord, reserved_flag) == 48 &&
              offsetof(DeviceRecord, driver_outdated) == 49);

// Device type codes of a record.
enum device_type_code : std::int32_t {
  native_cpu_type = 1,
  other_cpu_type = 2,
  integrated_gpu_type = 3,
  discrete_gpu_type = 4,
  other_device_type = 5,
};

class device_record : public DeviceRecord {
 public:
  device_record() : DeviceRecord{} {}
  // Describes a device; throws what the device queries and the driver-version conversion throw.
  explicit device_record(const sycl::device& device);
  device_record(std::int32_t type, const char* backend, const char* vendor, const char* name, const char* property47);
  device_record(const device_record& other);
  device_record& operator=(const device_record& other);
  ~device_record();
  void swap(device_record& other) noexcept;

  // Equal texts (reserved text, backend, vendor, name, property 47), type and reserved flag; the driver flag
  // takes no part.
  bool same_device(const device_record& other) const;
};

static_assert(sizeof(device_record) == sizeof(DeviceRecord));

inline device_record make_device_record(const sycl::device& device) { return device_record(device); }

// Converts like std::stoi: leading white space, an optional sign, decimal digits, the rest ignored. Throws
// std::invalid_argument("invalid stoi argument") without digits and std::out_of_range("stoi argument out of
// range") outside the 32-bit range.
std::int32_t stoi_like(const std::string& text);

// One allocation: a 64-bit count, then the records. Returns the address of the first record.
DeviceRecord* make_counted_records(const std::vector<device_record>& records);
void free_counted_records(DeviceRecord* first);
