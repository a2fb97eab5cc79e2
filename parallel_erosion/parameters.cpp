#include "parameters.hpp"

#include <cmath>

#include "frame/memory_estimate.hpp"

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

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "width and height must be positive";
  if (!all_finite(params)) return "every parameter must be a finite number";
  if (!finite_positive(params.terrain_size)) return "terrain_size must be positive";
  if (!finite_positive(params.height_scale)) return "height_scale must be positive";
  if (params.feature_size < 0.0f) return "feature_size must not be negative";
  if (params.shape_scale < 0.0f) return "shape_scale must not be negative";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 20;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace parallel_erosion
