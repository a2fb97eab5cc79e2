/*
 * Checks a parameter record before a run, returning a message for the first rule it breaks or
 * nullopt when it passes. It also gives a memory estimate of a fixed number of bytes per cell.
 */
#include "parameters.hpp"

#include <cmath>

#include "ao_directions.hpp"
#include "frame/memory_estimate.hpp"
#include "shadow_samples.hpp"
#include "sun_samples.hpp"

namespace lighting {

std::optional<std::string_view> refusal(const Parameters& params) {
  // Zero or negative sizes are refused before any other rule is checked.
  if (params.width <= 0 || params.height <= 0) return "shading needs a width and height of at least 1";
  if (shadow_pass_runs(params) || occlusion_pass_runs(params)) {
    // Square size and width limits apply only when a ray pass runs, since only the sweeps require
    // them.
    if (params.height != params.width) return "shadows and ambient occlusion need a square grid";
    if (params.width > 32767) return "shadows and ambient occlusion take grids at most 32767 cells wide";
  }
  // The sample count and the capacity are compared as 64-bit unsigned values.
  if (shadow_pass_runs(params) && shadow_sample_count(params.shadow_samples) > std::uint64_t{shadow_sample_capacity})
    return "shadow_samples above 17 select more than 1024 light samples";
  if (occlusion_pass_runs(params) && ao_subdivisions_used(params) > max_ao_subdivisions)
    return "ambient occlusion takes at most 8 icosphere subdivisions";
  return std::nullopt;
}

std::optional<std::string_view> grid_refusal(const Parameters& params, const float* diffuse, const float* shadow,
                                             const float* occlusion) {
  // Each grid is required only when its stage is enabled.
  if (params.direct_light != 0 && diffuse == nullptr) return "direct light needs a diffuse grid";
  if (shadow_pass_runs(params) && shadow == nullptr) return "shadows need a shadow grid";
  if (occlusion_is_composed(params) && occlusion == nullptr) return "ambient occlusion needs an occlusion grid";
  return std::nullopt;
}

std::optional<std::string_view> sun_refusal(const Parameters& params) {
  if (params.width < 2 || params.height < 2) return "sun exposure needs a width and height of at least 2";
  if (params.height != params.width) return "sun exposure needs a square grid";
  // A size that is not square is refused before this width bound is checked.
  if (params.width > 65535) return "sun exposure takes grids at most 65535 cells wide";
  const std::int64_t days = sun_day_count(params.first_day, params.last_day);
  // The span is checked first, so an inverted range is refused with this message even when both
  // days are in range.
  if (days < 1 || days > 366) return "the day range must span 1 to 366 days";
  if (params.first_day < 1 || params.first_day > 366 || params.last_day < 1 || params.last_day > 366)
    return "first_day and last_day must lie between 1 and 366";
  // A NaN fails isfinite, so it is refused here as well.
  if (!std::isfinite(params.extinction) || params.extinction < 0.0f)
    return "extinction must be finite and not negative";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  // The estimate is the cell count times 72 bytes, the same for every combination of switches.
  constexpr std::uint64_t bytes_per_cell = 72;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace lighting
