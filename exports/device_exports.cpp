// The host's device functions: listing devices, opening and closing queues, describing a queue's device.
#include "frame/device_enumeration.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"

extern "C" {

// With either output pointer null, nothing is written and no devices are listed.
PELORIN_API void GetDevices(DeviceRecord** records, int32_t* count) {
  if (records == nullptr || count == nullptr) return;
  list_devices(records, count);
}

// Releases the records that GetDevices filled in.
PELORIN_API void FreeDevices(DeviceRecord* records) { free_counted_records(records); }

// The returned handle is what every run export takes; it is released with DestroySyclQueue.
PELORIN_API PelorinQueue* CreateSyclQueue(const char* specification, const Callbacks* callbacks) {
  return handle_of(create_queue(specification, callbacks));
}

PELORIN_API void DestroySyclQueue(PelorinQueue* queue) { destroy_queue(queue_of(queue)); }

// A record from this call is released with FreeDeviceInfo, not with FreeDevices.
PELORIN_API DeviceRecord* GetDeviceInfo(PelorinQueue* queue) { return describe_queue_device(queue_of(queue)); }

PELORIN_API void FreeDeviceInfo(DeviceRecord* record) { free_device_description(record); }

}  // extern "C"
