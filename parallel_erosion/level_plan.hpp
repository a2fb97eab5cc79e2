// The run's pyramid plan: how many levels, how many iterations each level runs and how strongly it erodes and
// shapes. Every value is computed in single precision, so that the work planned before the run equals the
// work the levels count.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"
#include "resampling/pyramid_depth.hpp"

namespace parallel_erosion {

// The feature size, softly limited to below 0.36666667 terrain sizes (the limit is continuous at 0.2).
inline float limited_feature_size(float feature_size, float terrain_size) {
  float r = (1.0f / terrain_size) * feature_size;
  if (r > 0.2f) r = 0.36666667f - 0.16666667f / (6.0f * r - 0.20000005f);
  return r * terrain_size;
}

// log2 of half the feature size in root cells: the real number whose ceiling is the level count.
inline float scale_log2_of(float feature_size, std::int32_t width, float terrain_size) {
  return std::log2((feature_size * 0.5f) * (static_cast<float>(width) * (1.0f / terrain_size)));
}

// The weight of the coarsest level: the fractional part of the level span (1 for a whole span). A span below
// 1 counts as e^(span - 1).
inline float coarsest_fraction(float scale_log2) {
  const float x = scale_log2 >= 1.0f ? scale_log2 : std::exp(scale_log2 - 1.0f);
  const float f = x - std::floor(x);
  return f == 0.0f ? 1.0f : f;
}

// ceil(scale_log2) levels, at least the root and no more than the grid can halve into.
inline std::int32_t planned_level_count(float scale_log2, sycl::range<2> root) {
  const std::int32_t deepest = 1 + resampling::deepest_pyramid(root[0], root[1]);
  const float wanted = std::ceil(scale_log2);
  if (!(wanted > 1.0f)) return 1;
  return wanted >= static_cast<float>(deepest) ? deepest : static_cast<std::int32_t>(wanted);
}

// 2^-((t - 4/3) + 4/3 e^(-0.75 t)): 1 for t = 0, then falling towards a halving per level.
inline float iteration_falloff(std::int32_t levels_done, float fraction) {
  const float t = std::max((static_cast<float>(levels_done) - 3.5f) + fraction, 0.0f);
  return std::exp(-0.6931472f * ((t + -1.3333334f) + 1.3333334f * std::exp(-0.75f * t)));
}

// The iterations of the level worked after levels_done coarser ones; the coarsest runs the fraction only.
inline std::int32_t level_iterations(float iterations, std::int32_t levels_done, float fraction) {
  const float share = levels_done > 0 ? 1.0f : fraction;
  return kernels::whole_count(iterations * share * iteration_falloff(levels_done, fraction));
}

// (t - a) + a e^(-b t): 0 for t = 0, then growing by about one per level.
inline float soft_ramp(float t, float a, float b) { return (t - a) + a * std::exp(-b * t); }

struct level_strengths {
  float erosion_strength;
  float shape_strength;
  float shape_gain;  // at least 1
};

// The strengths of the level worked after levels_done coarser ones.
inline level_strengths strengths_of_level(float erosion_strength, float shape_strength, float shape_scale_log2,
                                          std::int32_t levels_done, float fraction) {
  const float k = static_cast<float>(levels_done);
  const float erosion_t = std::max((k - 2.0f) + fraction, 0.0f);
  const float shape_t = std::max((fraction + static_cast<float>(levels_done - 1)) - shape_scale_log2, 0.0f);
  const float gain_t = std::max(fraction + static_cast<float>(levels_done - 1), 0.0f);
  return {
      erosion_strength * std::exp(-0.5108256f * soft_ramp(erosion_t, 0.8333333f, 1.2f)),  // 0.6^u
      shape_strength * std::exp(-0.9162907f * soft_ramp(shape_t, 0.1f, 10.0f)),           // 0.4^u
      std::max(std::exp(0.6931472f * soft_ramp(gain_t, 0.1f, 10.0f)), 1.0f),              // 2^u
  };
}

}  // namespace parallel_erosion
