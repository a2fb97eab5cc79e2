#include "thermal_shaper.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "frame/async_errors.hpp"
#include "grid_kernels.hpp"
#include "resampling/coarsest_first.hpp"
#include "shaping_schedule.hpp"

namespace thermal_shaper {

namespace {

// The run reports a refused record or mask from inside the frame, as its failure, after its memory notice.
const Parameters& checked(const Parameters& params, const float* mask) {
  if (const auto reason = refusal(params)) throw std::invalid_argument(std::string(*reason));
  if (const auto reason = mask_refusal(params, mask)) throw std::invalid_argument(std::string(*reason));
  return params;
}

// The root level over the caller's grids: the mask is read in place (or copied to the device), the heights too,
// written back when the last handle goes.
LaplacianLevel make_root(sycl::queue& queue, float* heights, const float* mask, const Parameters& params) {
  const sycl::range<2> extent(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width));
  // Kernels only read the mask, and it is never written back.
  usm_ptr<float, 2> mask_grid(extent, queue, const_cast<float*>(mask), false, true);
  usm_ptr<float, 2> height_grid(extent, queue, heights, true, true);
  return LaplacianLevel(std::move(height_grid), std::move(mask_grid), nullptr);
}

}  // namespace

ThermalShaper::ThermalShaper(sycl::queue& queue, float* heights, const float* mask, const Parameters& parameters,
                             const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::thermal_shaper),
      params(checked(parameters, mask)),
      root(make_root(queue, heights, mask, params)) {}

void ThermalShaper::process() {
  const usm_ptr<float, 2> unshaped(root.heights->range, queue);
  submit_grid_copy(queue, root.heights->data, unshaped->data, root.heights->range);
  // The heights can be restored only from a copy known to be whole; without one they are left as they came.
  if (work_failed(queue)) return;
  try {
    shape(unshaped, params.strength >= 0.0f);
  } catch (...) {
    restore_heights(unshaped);
    throw;
  }
  // The export fails a run whose work posted an asynchronous error: its heights must not come back half shaped.
  if (work_failed(queue)) restore_heights(unshaped);
}

void ThermalShaper::shape(const usm_ptr<float, 2>& unshaped, bool inverted) {
  if (inverted)
    invert_heights();
  else
    params.strength = -params.strength;

  const pyramid_depth depth = plan_pyramid_depth(depth_ratio(params), params.width, params.height);
  level_fraction = depth.fraction;
  pass_budget = rescaled_pass_budget(params.strength, depth.coarser_levels);
  resampling::run_coarsest_first(
      root, depth.coarser_levels, [](LaplacianLevel& finer, int) { return finer.create_subsequent_level(); },
      [&](LaplacianLevel& level, int) { shape_level(level); },
      [&](LaplacianLevel& level) { level.reconstruct_previous_level(params); }, [] { return false; });
  blend_result(unshaped, inverted);
}

void ThermalShaper::shape_level(LaplacianLevel& level) {
  if (root.mask->data != nullptr)
    process_level<true>(level);
  else
    process_level<false>(level);
}

void ThermalShaper::invert_heights() {
  const std::int32_t columns = params.width;
  queue.parallel_for(root.heights->range, [=, heights = root.heights->data](sycl::item<2> cell) {
    const std::int32_t i = cell_index(cell, columns);
    heights[i] = -heights[i];
  });
}

void ThermalShaper::blend_result(const usm_ptr<float, 2>& unshaped, bool inverted) {
  const std::int32_t columns = params.width;
  const float blend = params.blend;
  queue.parallel_for(root.heights->range,
                     [=, heights = root.heights->data, before = unshaped->data](sycl::item<2> cell) {
                       const std::int32_t i = cell_index(cell, columns);
                       const float shaped = inverted ? -heights[i] : heights[i];
                       // A blend of 0 gives the input bit for bit, also where the difference from it would not be
                       // finite.
                       heights[i] = blend == 0.0f ? before[i] : sycl::fma(shaped - before[i], blend, before[i]);
                     });
}

void ThermalShaper::restore_heights(const usm_ptr<float, 2>& unshaped) {
  queue.memcpy(root.heights->data, unshaped->data, root.heights->bytes()).wait();
}

}  // namespace thermal_shaper
