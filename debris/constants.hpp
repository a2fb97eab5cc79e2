// The constants block the kernels read on the device: the run's record and the values derived from it once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "parameters.hpp"

namespace debris {

inline constexpr float gravity = 9.81f;
inline constexpr float time_step = 0.03f;
static_assert(std::bit_cast<std::uint32_t>(gravity) == 0x411CF5C3u &&
              std::bit_cast<std::uint32_t>(time_step) == 0x3CF5C28Fu);

struct DebrisConstants {
  Parameters parameters;
  float cells_per_unit;  // N / extent
  float slope_scale;     // N x 0.5 x height_scale / extent: sums of two height differences to world rise per unit
  float gravity;
  float time_step;
};
static_assert(std::is_trivially_copyable_v<DebrisConstants> && sizeof(DebrisConstants) == 64 &&
              offsetof(DebrisConstants, cells_per_unit) == 48 && offsetof(DebrisConstants, slope_scale) == 52 &&
              offsetof(DebrisConstants, gravity) == 56 && offsetof(DebrisConstants, time_step) == 60);

// The length of one cell in grid height units: extent / (N x height_scale), N converted to float first. The host
// passes it to the kernels that shape rocks.
inline float cell_height_scale_of(const Parameters& params) {
  return params.extent / (static_cast<float>(params.resolution) * params.height_scale);
}

// The block of a run, every derived value rounded to float at each step, N converted to float first.
DebrisConstants constants_of(const Parameters& params);

}  // namespace debris
