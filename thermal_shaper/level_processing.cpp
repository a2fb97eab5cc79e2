// The shaping passes of one pyramid level.
#include "grid_kernels.hpp"
#include "shaping_pass.hpp"
#include "shaping_schedule.hpp"
#include "thermal_shaper.hpp"

namespace thermal_shaper {

template <bool Masked>
void ThermalShaper::process_level(LaplacianLevel& level) {
  const level_passes passes = plan_level_passes(level.levels_below, level_fraction, pass_budget);
  const usm_ptr<float, 2> scratch(level.heights->range, queue);
  if (passes.count < 1) return;
  const slope_scale scale = level_slope_scale(level.width, params);
  float* const grids[2] = {level.heights->data, scratch->data};
  // Passes alternate between the heights and the scratch grid, each reading what the one before wrote.
  for (std::int32_t pass = 0; pass < passes.count; ++pass) {
    const float weight = (pass < passes.count - 1 ? 1.0f : passes.last_weight) * params.strength;
    const pass_constants constants = make_pass_constants(scale, passes.convexity_weight, weight);
    submit_shaping_pass<Masked>(queue, grids[pass % 2], grids[(pass + 1) % 2], level.mask->data, level.height,
                                level.width, constants);
  }
  if (passes.count % 2 == 1) submit_grid_copy(queue, grids[1], grids[0], level.heights->range);
}

template void ThermalShaper::process_level<true>(LaplacianLevel&);
template void ThermalShaper::process_level<false>(LaplacianLevel&);

}  // namespace thermal_shaper
