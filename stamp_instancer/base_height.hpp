// An instance's base height: the unstamped terrain under its position, whose cell i is centred at i + 0.5.
#pragma once

#include <cstdint>

#include "kernels/edge_clamped_bilinear.hpp"
#include "parameters.hpp"

namespace stamp_instancer {

inline float base_height(const Instance& instance, const float* heights, std::int64_t width, std::int64_t height) {
  return kernels::edge_clamped_bilinear(heights, width, height, instance.x - 0.5f, instance.y - 0.5f);
}

}  // namespace stamp_instancer
