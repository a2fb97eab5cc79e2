/*
 * Derives the run's iteration count, cell height scale and talus from the record, and turns a
 * record the run cannot use into a refusal text.
 */
#include "parameters.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"

namespace arrakis {

// In float: a duration of 0.001 gives 2.56, rounded up to 3 iterations; 0 gives none.
float iterations_of(const Parameters& params) { return std::ceil(params.duration * 2560.0f); }

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "dune simulation needs a width and height of at least 1";
  if (params.width != params.height) return "dune simulation needs a square grid";
  if (params.width < 26) return "dune simulation needs a grid at least 26 cells wide";
  if (!fewer_than_2_31_cells(params.width, params.height))
    return "dune simulation takes grids of fewer than 2^31 cells";
  // Every entry is evaluated before any is checked, so both derivations also run on non-finite
  // inputs; only the first unusable entry's text is returned.
  const struct {
    bool usable;
    std::string_view text;
  } fields[] = {
      {std::isfinite(params.duration), "duration is not finite"},
      {std::isfinite(params.repose_angle), "repose_angle is not finite"},
      {std::isfinite(params.horizontal_extent), "horizontal_extent is not finite"},
      {std::isfinite(params.vertical_extent), "vertical_extent is not finite"},
      {params.duration >= 0.0f, "duration must not be negative"},
      {iterations_of(params) < 2147483648.0f, "duration must give fewer than 2^31 iterations"},
      {params.horizontal_extent != 0.0f || params.vertical_extent != 0.0f,
       "horizontal_extent and vertical_extent must not both be 0"},
      {talus_of(params.repose_angle, cell_height_scale_of(params)) != -std::numeric_limits<float>::infinity(),
       "repose_angle must not give a talus of minus infinity with these extents"},
  };
  for (const auto& field : fields)
    if (!field.usable) return field.text;
  return std::nullopt;
}

float cell_height_scale_of(const Parameters& params) {
  // A vertical_extent of 0 gives an infinite scale; with width 512, extents 1000 and 100 give 1000
  // / 51200, about 0.0195.
  return params.horizontal_extent / (static_cast<float>(params.width) * params.vertical_extent);
}

float talus_of(float repose_angle, float cell_height_scale) {
  // The product is rounded to float before it widens, so only the arc tangent gains precision; 30
  // gives about 0.1667, and atan(0.5236) is about 0.482.
  const double half_turns = static_cast<double>(repose_angle * 0.0055555557f);
  const float slope = static_cast<float>(std::atan(half_turns * std::numbers::pi));
  // A flat angle gives a flat talus for every scale, the infinite one (a vertical_extent of 0) included.
  return slope == 0.0f ? 0.0f : cell_height_scale * slope;
}

std::uint64_t memory_estimate(const Parameters& params) {
  constexpr std::uint64_t bytes_per_cell = 68;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace arrakis
