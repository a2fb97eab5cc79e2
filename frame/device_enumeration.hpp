// Finding the devices the library can use.
#pragma once

#include <vector>

#include <sycl/sycl.hpp>

#include "device_record.hpp"

// Runs a one-item kernel that adds two integers; true when the device produced their sum. Never throws: an
// attempt that fails with an exception is tried once more.
bool test_device(const sycl::device& device);

// The usable devices in the runtime's order: those that pass the filters and the self-test, and those whose
// driver is outdated (listed untested).
std::vector<device_record> usable_devices();

// The body of GetDevices: the usable devices as a counted record array, framed by the scan's start and end
// texts. On any failure the outputs are a valid empty array (or null, when not even that can be allocated).
void list_devices(DeviceRecord** records, std::int32_t* count) noexcept;
