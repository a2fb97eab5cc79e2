#include "parameters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "shaping_schedule.hpp"

namespace thermal_shaper {

std::uint64_t memory_estimate(const Parameters& params, bool has_mask) {
  // Unsigned, so that sizes the run refuses later cannot overflow here.
  const std::uint64_t cells =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(params.width)) * static_cast<std::uint32_t>(params.height);
  return (has_mask ? 64 : 48) * cells / 3;
}

float depth_ratio(const Parameters& params) {
  const float spanned = static_cast<float>(params.width) * params.level_span;
  return spanned / params.scale;
}

void check_parameters(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0)
    throw std::invalid_argument("the grid has no cells (width " + std::to_string(params.width) + ", height " +
                                std::to_string(params.height) + ")");
  if (static_cast<std::int64_t>(params.width) * params.height > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("the grid has 2^31 cells or more");
  const struct {
    const char* name;
    float value;
  } floats[] = {{"scale", params.scale},           {"slope_divisor", params.slope_divisor},
                {"level_span", params.level_span}, {"blend", params.blend},
                {"strength", params.strength},     {"detail_gain", params.detail_gain}};
  for (const auto& f : floats)
    if (!std::isfinite(f.value)) throw std::invalid_argument(std::string(f.name) + " is not finite");
  if (params.scale == 0.0f) throw std::invalid_argument("scale is 0");
  if (params.slope_divisor == 0.0f) throw std::invalid_argument("slope_divisor is 0");
  const float ratio = depth_ratio(params);
  if (!(ratio >= 0.0f) || std::isinf(ratio))
    throw std::invalid_argument("width x level_span / scale is negative or not finite");
  // A level's slope scale is proportional to its column count: the root's and the narrowest level's bound all
  // (every coarser level keeps at least 2 columns).
  for (const std::int32_t columns : {params.width, std::min(params.width, 2)}) {
    const slope_scale scale = level_slope_scale(columns, params);
    if (!std::isnormal(scale.per_slope) || !std::isnormal(scale.per_height))
      throw std::invalid_argument("scale / slope_divisor gives a slope scale of 0 or one that is not finite");
  }
}

}  // namespace thermal_shaper
