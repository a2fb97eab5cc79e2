// Opening and closing the host's queues, and describing their devices.
#pragma once

#include <sycl/sycl.hpp>

#include "device_record.hpp"

// The host's queue handle is the library's queue object.
inline sycl::queue* queue_of(PelorinQueue* handle) { return reinterpret_cast<sycl::queue*>(handle); }
inline PelorinQueue* handle_of(sycl::queue* queue) { return reinterpret_cast<PelorinQueue*>(queue); }

// The type code a specification's type word selects; 0 selects no device.
std::int32_t type_code_of_word(std::string_view word);

// The body of CreateSyclQueue: an in-order queue with the library's asynchronous handler on the device that the
// specification names ("cpu", or type/backend/vendor/name/property47), or null. Makes the record the device
// part's callbacks copy and silences the standard error stream.
sycl::queue* create_queue(const char* specification, const Callbacks* callbacks) noexcept;

// The body of DestroySyclQueue: releases the queue's pinned pools, then the queue.
void destroy_queue(sycl::queue* queue) noexcept;

// The body of GetDeviceInfo: a new record of the queue's device, or null after reporting the failure.
DeviceRecord* describe_queue_device(const sycl::queue* queue) noexcept;
void free_device_description(DeviceRecord* record) noexcept;
