/*
 * Derives from the parameters and a level's size what that level's thermal kernels use, and times
 * the talus threshold and the root's closing window over its iterations.
 */
#include "iteration_values.hpp"

#include <cmath>
#include <sycl/sycl.hpp>

namespace thermal {
namespace {

inline constexpr float degrees_to_half_turns = 0.0055555557f;  // 1 / 180
inline constexpr double pi = 3.141592653589793;

}  // namespace

iteration_values::iteration_values(const Parameters& params, const LaplacianLevel& level) {
  const float scale = cell_scale(params, static_cast<std::int32_t>(level.range[1]));
  // The threshold is the arc tangent of the angle, not its tangent.
  const float talus_slope =
      static_cast<float>(std::atan(static_cast<double>(params.talus_angle * degrees_to_half_turns) * pi));
  // The excess climbs from 0 at curvature 0.25 to 1 at curvature 1; the ramp already reaches 1 at
  // curvature 0.25.
  law = {1.0f / scale,
         talus_slope,
         sycl::fmax(sycl::fma(params.curvature, 1.3333334f, -0.33333334f), 0.0f),
         sycl::fmin(params.curvature * 4.0f, 1.0f),
         scale,
         params.erosion_rate};
  talus_drop = talus_slope * scale;
  sediment_removal = params.sediment_removal;
  // A one-cell grid is the placeholder of an absent one.
  erosion_mask_active = params.use_erosion_mask && level.erosion_mask.size() != 1;
  sediment_mask_active = params.use_sediment_mask && level.sediment_mask.size() != 1;
}

iteration_values iteration_values::without_talus() const {
  iteration_values values = *this;
  values.law.talus_slope = 0.0f;
  values.talus_drop = 0.0f;
  return values;
}

talus_schedule::talus_schedule(std::int32_t iterations, int level_index, bool root) : root_(root) {
  const float count = static_cast<float>(iterations);
  // With 100 iterations the threshold holds up to 91 and the window runs from 80 to 91; with 10 it
  // ends at 2 while the window would start at 5, so no iteration closes.
  talus_end_ = level_index != 0 ? count - 8.0f : 0.0f;
  window_start_ = count - sycl::fmin(count * 0.5f, 20.0f);
}

}  // namespace thermal
