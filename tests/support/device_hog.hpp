// A host that takes device memory in its opening memory notice, between the frame's memory check and the run:
// the run then meets a device with less room than the check saw.
#pragma once

#include <cstddef>

#include <sycl/sycl.hpp>

#include "pelorin_terrain.h"

namespace test_support {

// The record's slots are C function pointers, so what the hog takes is kept in static storage.
struct device_hog {
  static inline sycl::queue* queue = nullptr;
  static inline std::size_t bytes = 0;
  static inline void* block = nullptr;

  // Host's run record (a recorder of host_records.hpp) whose opening notice, recorded as usual, then takes the
  // given bytes of the queue's device.
  template <typename Host>
  static Callbacks record(sycl::queue& on, std::size_t take) {
    queue = &on;
    bytes = take;
    block = nullptr;
    Callbacks callbacks = Host::run_record();
    callbacks.memory_budget_begin = [](size_t estimate) {
      Host::opened.push_back(estimate);
      block = sycl::malloc_device(bytes, *queue);
    };
    return callbacks;
  }

  // Gives back what the opening notice took; false when it took nothing.
  static bool release() {
    if (block == nullptr) return false;
    sycl::free(block, *queue);
    block = nullptr;
    return true;
  }
};

}  // namespace test_support
