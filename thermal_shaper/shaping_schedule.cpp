/*
 * Turns the run's parameters into a pyramid depth, a pass budget, per-level pass counts and
 * weights, and slope scales. The shaper calls the first two once, then the other two for each
 * level.
 */
#include "shaping_schedule.hpp"

#include <algorithm>
#include <cmath>

#include <sycl/sycl.hpp>

#include "resampling/pyramid_depth.hpp"

namespace thermal_shaper {

namespace {

// Passes the finest level would get in a pyramid of one level.
constexpr float full_pass_budget = 64.0f;
// log2(1.5): the convexity weight grows by 1.5 per level.
constexpr float log2_of_convexity_growth = 0.5849625f;

}  // namespace

pyramid_depth plan_pyramid_depth(float ratio, std::int32_t width, std::int32_t height) {
  float depth = std::log2(ratio);
  // Smooths the depth below 1, and a ratio of 0 gives a depth of 0. For example, log2 yields -inf,
  // tanh(-inf) is -1, so the depth is 0, which leads to no coarser levels and a fraction of 0.
  if (!(depth >= 1.0f)) depth = std::tanh(depth - 1.0f) + 1.0f;
  float fraction = depth - std::floor(depth);
  // A depth of exactly 3 gives 3 levels, 2 of them coarser, with the coarsest fully weighted.
  if (fraction == 0.0f && depth >= 1.0f) fraction = 1.0f;
  const auto levels = static_cast<std::int32_t>(std::ceil(depth));
  const std::int32_t bound = resampling::deepest_pyramid(height, width);
  if (levels - 1 > bound) return {bound, 1.0f};
  return {std::max(0, levels - 1), fraction};
}

float rescaled_pass_budget(float strength, std::int32_t coarser_levels) {
  const float q = sycl::fma(0.25f, strength, 0.25f);
  float sum = full_pass_budget;
  float power = 1.0f;
  for (std::int32_t level = 0; level < coarser_levels; ++level) {
    power *= q;
    sum = sycl::fma(power, full_pass_budget, sum);
  }
  // With strength 1, q is 0.5, and 2 coarser levels give a sum of 64 + 32 + 16 = 112, for a budget
  // of about 36.6.
  return (full_pass_budget * full_pass_budget) / sum;
}

level_passes plan_level_passes(std::int32_t levels_below, float fraction, float budget) {
  // Each level below halves the passes. For a fraction of 0.5, 0 levels below gives 0.5 x budget,
  // and 2 levels below gives a decay of 2^-1.5, about 0.35.
  const float decay = std::exp2(-std::max(0.0f, static_cast<float>(levels_below) + (fraction - 1.0f)));
  const float passes = ((levels_below > 0 ? 1.0f : fraction) * budget) * decay;
  const float convexity_weight =
      std::exp2(log2_of_convexity_growth * std::max(0.0f, static_cast<float>(levels_below - 1) + fraction));
  // For example, 10.3 passes become 11, the last weighing 0.3.
  return {static_cast<std::int32_t>(std::ceil(passes)), passes - std::floor(passes), convexity_weight};
}

slope_scale level_slope_scale(std::int32_t columns, const Parameters& params) {
  const float per_height = params.slope_divisor / (static_cast<float>(columns) * params.scale);
  return {1.0f / per_height, per_height};
}

}  // namespace thermal_shaper
