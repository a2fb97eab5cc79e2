#include "parameters.hpp"

#include <cmath>

#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"
#include "level_values.hpp"
#include "shaping.hpp"

namespace parallel_erosion {

namespace {

bool finite_positive(float value) { return std::isfinite(value) && value > 0.0f; }

// Every float the run reads.
bool all_finite(const Parameters& p) {
  for (const float value : {p.terrain_size, p.height_scale, p.feature_size, p.iterations, p.erosion_strength,
                            p.shape_strength, p.shape_factor, p.shape_scale, p.slope_factor, p.slope_limit_angle,
                            p.flat_deposition, p.flat_angle, p.band_deposition, p.band_angle, p.capacity_blend})
    if (!std::isfinite(value)) return false;
  return true;
}

// Why the shaping of some level would not stay bounded (see largest_level_shape_strength), or none. Levels without
// iterations, and runs whose shape strength is not above 0, do not shape.
std::optional<std::string_view> shaping_refusal(const Parameters& params) {
  if (!(params.shape_strength > 0.0f)) return std::nullopt;
  const Parameters limited = with_limited_feature_size(params);
  const std::int32_t levels = level_count_of(limited);
  for (std::int32_t levels_done = 0; levels_done < levels; ++levels_done) {
    const level_values level = values_of_level(limited, levels_done);
    if (level.iterations == 0) continue;
    if (level.strengths.shape_strength > largest_level_shape_strength)
      return "shape_strength must not exceed 1 on any level";
    const float smoothing_weight =
        level.strengths.shape_strength * level.strengths.shape_gain * -smoothing_factor(params.shape_factor);
    if (smoothing_weight > largest_smoothing_weight)
      return "shape_strength x (1 - shape_factor) makes a level's smoothing unstable";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "width and height must be positive";
  if (!all_finite(params)) return "every parameter must be a finite number";
  if (!finite_positive(params.terrain_size)) return "terrain_size must be positive";
  if (!finite_positive(params.height_scale)) return "height_scale must be positive";
  if (params.feature_size < 0.0f) return "feature_size must not be negative";
  if (params.shape_scale < 0.0f) return "shape_scale must not be negative";
  // The carving depth blends a slope-driven and a constant part, by 1 - capacity_blend and capacity_blend x
  // erosion_strength. With a negative weight or strength a path raises the ground without taking it from its
  // sediment, and with a negative deposition rate it digs by its sediment, which grows by what it digs: both grow
  // without bound.
  if (params.erosion_strength < 0.0f) return "erosion_strength must not be negative";
  if (!within(params.capacity_blend, 0.0f, 1.0f)) return "capacity_blend must lie within [0, 1]";
  if (params.flat_deposition < 0.0f) return "flat_deposition must not be negative";
  if (params.band_deposition < 0.0f) return "band_deposition must not be negative";
  return shaping_refusal(params);
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 20;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace parallel_erosion
