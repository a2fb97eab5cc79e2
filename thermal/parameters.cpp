#include "parameters.hpp"

#include <cmath>

#include "frame/memory_estimate.hpp"

namespace thermal {

namespace {

bool finite_and_positive(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width < 1 || params.height < 1) return "thermal simulation grid width and height must be at least 1";
  if (!finite_and_positive(params.duration) || !finite_and_positive(params.world_size) ||
      !finite_and_positive(params.world_height))
    return "thermal simulation duration, world size and world height must be finite and positive";
  for (const float value : {params.erosion_rate, params.curvature, params.talus_angle, params.sediment_removal})
    if (!std::isfinite(value)) return "thermal simulation parameters must be finite numbers";
  // An infinite feature size asks for the deepest pyramid the grid allows; NaN asks for nothing.
  if (std::isnan(params.feature_size)) return "thermal simulation feature size must be a number";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 68;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace thermal
