// The library's device functions as a host uses them: list the devices, open a queue, close it.
#pragma once

#include <memory>

#include "pelorin_terrain.h"
#include "shared_library.hpp"

// Prints every device the library lists.
void print_devices(const library& terrain_library);

// A queue opened with CreateSyclQueue, closed with DestroySyclQueue.
class device_queue {
 public:
  // Throws std::runtime_error when the library opens no queue for the specification.
  device_queue(const library& terrain_library, const char* specification, const Callbacks& callbacks);
  ~device_queue();
  device_queue(const device_queue&) = delete;
  device_queue& operator=(const device_queue&) = delete;

  PelorinQueue* handle() const { return handle_; }

 private:
  decltype(&DestroySyclQueue) destroy_;
  PelorinQueue* handle_;
};
