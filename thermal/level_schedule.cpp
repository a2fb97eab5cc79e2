#include "level_schedule.hpp"

#include <cmath>
#include <sycl/sycl.hpp>

#include "kernels/saturating_conversion.hpp"
#include "resampling/pyramid_depth.hpp"

namespace thermal {

std::int32_t level_schedule::iterations(int index) const {
  // Each level runs about half as long as the next coarser one, except the coarsest ones.
  const float x = sycl::fmax(0.0f, (static_cast<float>(index) + -2.5f) + weight);
  const float falloff = std::exp(-0.6931472f * sycl::fma(std::exp(-6.0f * x), 0.16666667f, x + -0.16666667f));
  const float share = index == 0 ? weight : 1.0f;
  return kernels::whole_count((share * (duration * iterations_per_duration)) * falloff);
}

level_schedule make_level_schedule(const Parameters& params) {
  const float octaves = std::log2(static_cast<float>(params.width) * params.feature_size / params.world_size);
  const float levels = std::ceil(octaves);
  const int deepest = resampling::deepest_pyramid(params.height, params.width);
  int coarser_levels = 0;
  if (levels >= 2.0f)
    coarser_levels = levels - 1.0f >= static_cast<float>(deepest) ? deepest : static_cast<int>(levels) - 1;
  // Below one octave the only level's weight keeps falling smoothly.
  const float extent = octaves >= 1.0f ? octaves : std::exp(octaves - 1.0f);
  // A whole or unbounded extent weighs the coarsest level fully.
  const float fraction = std::isinf(extent) ? 0.0f : extent - std::floor(extent);
  return {coarser_levels, fraction == 0.0f ? 1.0f : fraction, params.duration};
}

}  // namespace thermal
