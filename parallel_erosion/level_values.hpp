// What the work of one pyramid level reads besides the record: its iterations, its strengths and the record's
// angles as tangents.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "level_plan.hpp"
#include "parameters.hpp"

namespace parallel_erosion {

struct level_values {
  std::int32_t iterations;
  level_strengths strengths;
  float tan_slope_limit;
  float tan_flat;
  float tan_band;
};

// The record as a run reads it: its feature size limited (limited_feature_size).
inline Parameters with_limited_feature_size(Parameters params) {
  params.feature_size = limited_feature_size(params.feature_size, params.terrain_size);
  return params;
}

// The levels of a run over the record (feature size limited), the root included.
inline std::int32_t level_count_of(const Parameters& params) {
  const sycl::range<2> root(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  return planned_level_count(scale_log2_of(params.feature_size, params.width, params.terrain_size), root);
}

// The values of the level worked after levels_done coarser ones, for a record whose feature size is already
// limited.
inline level_values values_of_level(const Parameters& params, std::int32_t levels_done) {
  constexpr float degrees_to_radians = 0.017453294f;
  const float fraction = coarsest_fraction(scale_log2_of(params.feature_size, params.width, params.terrain_size));
  const float shape_scale_log2 = params.shape_scale == 0.0f ? 100.0f : std::log2(1.0f / params.shape_scale);
  return {level_iterations(params.iterations, levels_done, fraction),
          strengths_of_level(params.erosion_strength, params.shape_strength, shape_scale_log2, levels_done, fraction),
          std::tan(degrees_to_radians * params.slope_limit_angle), std::tan(degrees_to_radians * params.flat_angle),
          std::tan(degrees_to_radians * params.band_angle)};
}

}  // namespace parallel_erosion
