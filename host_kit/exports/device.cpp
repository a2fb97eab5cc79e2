// The device functions: no queue to run on, no record, no frame.
#include "row_helpers.hpp"

namespace {

// Only the name, kind, module, source and fuzz target are set. The frame, usable call and invoker
// keep their defaults, so run_export_call refuses these rows.
constexpr export_row device_row(const char* name, const char* fuzz_target) {
  return {.name = name,
          .kind = export_kind::device,
          .module = "frame",
          .source = "exports/device_exports.cpp",
          .fuzz_target = fuzz_target};
}

// Each pair of functions that open and close the same thing shares one fuzz target.
const export_row rows[] = {
    device_row("GetDevices", "devices_fuzz"),        device_row("FreeDevices", "devices_fuzz"),
    device_row("CreateSyclQueue", "queue_fuzz"),     device_row("DestroySyclQueue", "queue_fuzz"),
    device_row("GetDeviceInfo", "device_info_fuzz"), device_row("FreeDeviceInfo", "device_info_fuzz"),
};

}  // namespace

std::span<const export_row> device_rows() { return rows; }
