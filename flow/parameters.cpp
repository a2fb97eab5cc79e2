/*
 * Checks a run's parameter record against the limits a run can handle, giving the message of the
 * first rule it breaks, and estimates the run's device memory from its grid size.
 */
#include "parameters.hpp"

#include <cmath>

#include "batch_plan.hpp"
#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"

namespace flow {

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "flow simulation needs a width and height of at least 1";
  if (!fewer_than_2_31_cells(params.width, params.height))
    return "flow simulation takes grids of fewer than 2^31 cells";
  if (!std::isfinite(params.walk_length_factor)) return "walk_length_factor is not finite";
  if (!std::isfinite(params.path_raise)) return "path_raise is not finite";
  // The walk length is only derived once both finiteness checks have passed, so a non-finite
  // factor never reaches it.
  if (!walk_length_within_range(long_walk_length(params.width, params.walk_length_factor)))
    return "width x walk_length_factor + 2 must lie in (0, 2^24]";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 28;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace flow
