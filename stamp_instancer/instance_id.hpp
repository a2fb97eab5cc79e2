// The id an instance writes into the cells it raises: one draw of the kernel generator started from its index,
// never 0, so that an id always tells a raised cell.
#pragma once

#include <cstdint>

#include "kernels/kernel_random.hpp"

namespace stamp_instancer {

inline float instance_id(std::uint64_t index) {
  std::uint32_t state = kernel_random::start_state(static_cast<std::uint32_t>(index));
  const float draw = kernel_random::draw(state);
  return draw == 0.0f ? 1.0f : draw;
}

}  // namespace stamp_instancer
