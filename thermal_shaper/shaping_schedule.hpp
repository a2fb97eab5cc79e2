// How deep a run's pyramid is and how many shaping passes, of what weight, each level gets: host arithmetic in
// single precision, in the order that fixes its results.
#pragma once

#include <cstdint>

#include "parameters.hpp"

namespace thermal_shaper {

struct pyramid_depth {
  std::int32_t coarser_levels;  // levels built below the root
  float fraction;               // weight of the coarsest level (the root when no level is built), 0 to 1
};

// The depth log2(ratio) in levels, smoothed below 1 to tanh(depth - 1) + 1. The coarsest level's fraction is
// the depth's fractional part, or 1 for a whole depth of at least 1, so that the passes change smoothly with the
// ratio. The depth is bounded so that every coarser level keeps at least 2 rows and columns; a bounded pyramid's
// coarsest level is fully weighted. ratio must be finite and not negative.
pyramid_depth plan_pyramid_depth(float ratio, std::int32_t width, std::int32_t height);

// The pass budget of a run whose strength has this magnitude: 64 / (1 + q + q^2 + ... + q^coarser_levels) with
// q = (1 + strength) / 4, so that the passes of all levels together stay near 64 finest-level passes.
float rescaled_pass_budget(float strength, std::int32_t coarser_levels);

// The shaping passes of one level: count passes, the last weighing last_weight and the others 1.
struct level_passes {
  std::int32_t count;
  float last_weight;
  float convexity_weight;  // grows by 1.5 per level towards the root
};

level_passes plan_level_passes(std::int32_t levels_below, float fraction, float budget);

// A level's conversions between height differences per cell and slopes: per_slope = 1 / per_height and
// per_height = slope_divisor / (columns x scale).
struct slope_scale {
  float per_slope;
  float per_height;
};

slope_scale level_slope_scale(std::int32_t columns, const Parameters& params);

}  // namespace thermal_shaper
