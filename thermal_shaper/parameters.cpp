#include "parameters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"
#include "shaping_schedule.hpp"

namespace thermal_shaper {

std::uint64_t memory_estimate(const Parameters& params, bool has_mask) {
  return grid_memory_estimate(params.width, params.height, has_mask ? 64 : 48, 3);
}

float depth_ratio(const Parameters& params) {
  const float spanned = static_cast<float>(params.width) * params.level_span;
  return spanned / params.scale;
}

std::optional<std::string_view> size_refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "thermal shaping needs a width and height of at least 1";
  if (!fewer_than_2_31_cells(params.width, params.height))
    return "thermal shaping takes grids of fewer than 2^31 cells";
  return std::nullopt;
}

std::optional<std::string_view> refusal(const Parameters& params) {
  if (const auto reason = size_refusal(params)) return reason;
  const struct {
    float value;
    std::string_view text;
  } floats[] = {{params.scale, "scale is not finite"},           {params.slope_divisor, "slope_divisor is not finite"},
                {params.level_span, "level_span is not finite"}, {params.blend, "blend is not finite"},
                {params.strength, "strength is not finite"},     {params.detail_gain, "detail_gain is not finite"}};
  for (const auto& f : floats)
    if (!std::isfinite(f.value)) return f.text;
  if (params.scale == 0.0f) return "scale is 0";
  if (params.slope_divisor == 0.0f) return "slope_divisor is 0";
  const float ratio = depth_ratio(params);
  if (!(ratio >= 0.0f) || std::isinf(ratio)) return "width x level_span / scale is negative or not finite";
  // A level's slope scale is proportional to its column count: the root's and the narrowest level's bound all
  // (every coarser level keeps at least 2 columns).
  for (const std::int32_t columns : {params.width, std::min(params.width, 2)}) {
    const slope_scale scale = level_slope_scale(columns, params);
    if (!std::isnormal(scale.per_slope) || !std::isnormal(scale.per_height))
      return "scale / slope_divisor gives a slope scale of 0 or one that is not finite";
  }
  // A pass lowers a cell by at most its steepest drop only while the slope scale is positive: with a negative one
  // the cap becomes the lowering, and every cell sinks by its steepest drop whatever the strength and the mask.
  if ((params.scale < 0.0f) != (params.slope_divisor < 0.0f)) return "scale and slope_divisor must have the same sign";
  return std::nullopt;
}

std::optional<std::string_view> mask_refusal(const Parameters& params, const float* mask) {
  // The lowering is (slope response x -demand) x weight x mask, never above 0 only for a mask of 0 or more, and a
  // number only for a finite one (an infinite mask times a zero lowering is not).
  if (mask != nullptr && !all_within(mask, params.height, params.width, 0.0f, std::numeric_limits<float>::max()))
    return "mask values must be finite and not negative";
  return std::nullopt;
}

}  // namespace thermal_shaper
