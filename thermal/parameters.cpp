#include "parameters.hpp"

#include <algorithm>
#include <cmath>

#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"

namespace thermal {

namespace {

bool finite_and_positive(float value) { return std::isfinite(value) && value > 0.0f; }

// A mask the run reads: asked for, passed, and not a single cell (which stands for an absent grid).
bool mask_in_use(const Parameters& params, bool asked_for, const float* mask) {
  return asked_for && mask != nullptr && std::int64_t{params.width} * params.height > 1;
}

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width < 1 || params.height < 1) return "thermal simulation grid width and height must be at least 1";
  if (!finite_and_positive(params.duration) || !finite_and_positive(params.world_size) ||
      !finite_and_positive(params.world_height))
    return "thermal simulation duration, world size and world height must be finite and positive";
  for (const float value : {params.erosion_rate, params.curvature, params.talus_angle, params.sediment_removal})
    if (!std::isfinite(value)) return "thermal simulation parameters must be finite numbers";
  // Every level divides by its cell size and multiplies by it; it shrinks with the columns, so the root's and the
  // narrowest level's bound all (every coarser level keeps at least 2 columns).
  for (const std::int32_t columns : {params.width, std::min(params.width, 2)})
    if (!std::isnormal(cell_scale(params, columns)))
      return "world_size / (width x world_height) gives a cell size of 0 or one that is not finite";
  // An infinite feature size asks for the deepest pyramid the grid allows; NaN asks for nothing.
  if (std::isnan(params.feature_size)) return "thermal simulation feature size must be a number";
  // The pyramid's depth is log2(width x feature_size / world_size), a number only for a size of 0 or more.
  if (params.feature_size < 0.0f) return "feature_size must not be negative";
  // The weathered amount is capped at the slope only from above: a negative rate, or a weathering law J below 0,
  // takes ever more from a loose layer gone negative, whose damping then grows instead of falling. J is a blend of
  // the constant 1 - curvature_excess and the slope term, with weights of 0 to 1 only for curvature in [0, 1].
  if (params.erosion_rate < 0.0f) return "erosion_rate must not be negative";
  if (!within(params.curvature, 0.0f, 1.0f)) return "curvature must lie within [0, 1]";
  // A negative talus slope leaves the push of a cell without slope at talus / 0 instead of in its gentle case.
  if (params.talus_angle < 0.0f) return "talus_angle must not be negative";
  // The share 1 - sediment_removal of the material arriving at a cell is kept, and the merge removes
  // sediment_removal of the loose layer: both are fractions only within [0, 1].
  if (!within(params.sediment_removal, 0.0f, 1.0f)) return "sediment_removal must lie within [0, 1]";
  return std::nullopt;
}

std::optional<std::string_view> mask_refusal(const Parameters& params, const float* erosion_mask,
                                             const float* sediment_mask) {
  // The erosion mask scales an amount capped at the cell's slope, and keeps it so only within [0, 1]; the sediment
  // mask scales the lost share, sediment_removal x mask, which is a fraction for every removal only within [0, 1].
  const struct {
    bool in_use;
    const float* grid;
    std::string_view text;
  } masks[] = {
      {mask_in_use(params, params.use_erosion_mask, erosion_mask), erosion_mask,
       "erosion_mask values must lie within [0, 1]"},
      {mask_in_use(params, params.use_sediment_mask, sediment_mask), sediment_mask,
       "sediment_mask values must lie within [0, 1]"},
  };
  for (const auto& mask : masks)
    if (mask.in_use && !all_within(mask.grid, params.height, params.width, 0.0f, 1.0f)) return mask.text;
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 68;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace thermal
