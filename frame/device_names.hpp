// Names of backends and devices as the library shows them to the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sycl/sycl.hpp>

// 32-bit text hash: h = h * 33 + each byte as a signed 8-bit value, from 5385.
constexpr std::uint32_t string_hash(std::string_view text) {
  std::uint32_t h = 5385;
  for (const char c : text)
    h = h * 33 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return h;
}

// "CUDA", "HIP", "Level Zero", "OpenCL", "Native" (the OpenMP host backend) or "Unknown".
std::string backend_name(const sycl::device& device);

// The name of a queue's device in messages: the runtime's name, or the processor's brand for the host device
// under its older runtime name.
std::string device_display_name(const sycl::queue& queue);
