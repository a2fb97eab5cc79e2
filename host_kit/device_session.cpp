/*
 * Looks up the library's device functions by name and uses them. print_devices fetches the device
 * list with GetDevices, prints one line per record and returns the array to FreeDevices.
 * device_queue opens a queue with CreateSyclQueue when it is built and closes it with
 * DestroySyclQueue when it is destroyed.
 */
#include "device_session.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

void print_devices(const library& terrain_library) {
  // Both symbols are resolved before the list is fetched, so the array GetDevices fills is handed
  // back to the library's own FreeDevices once it is printed.
  const auto get_devices = terrain_library.symbol<decltype(GetDevices)>("GetDevices");
  const auto free_devices = terrain_library.symbol<decltype(FreeDevices)>("FreeDevices");
  DeviceRecord* records = nullptr;
  int32_t count = 0;
  // If GetDevices writes neither value, count stays 0 and the loop prints nothing.
  get_devices(&records, &count);
  std::cout << count << " device(s):\n";
  for (int32_t i = 0; i < count; ++i) {
    const DeviceRecord& r = records[i];
    std::cout << "  type " << r.type << ", " << r.backend << ", " << r.vendor << ", " << r.name << ", vendor number "
              << r.property47 << (r.driver_outdated ? " (driver outdated)" : "") << '\n';
  }
  free_devices(records);
}

device_queue::device_queue(const library& terrain_library, const char* specification, const Callbacks& callbacks)
    : destroy_(terrain_library.symbol<decltype(DestroySyclQueue)>("DestroySyclQueue")),
      handle_(terrain_library.symbol<decltype(CreateSyclQueue)>("CreateSyclQueue")(specification, &callbacks)) {
  // Throwing here means the destructor never runs, so DestroySyclQueue is never handed a null
  // queue.
  if (handle_ == nullptr) throw std::runtime_error("no queue for device " + std::string(specification));
}

device_queue::~device_queue() { destroy_(handle_); }
