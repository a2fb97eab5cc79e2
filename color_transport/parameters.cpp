/*
 * Checks a run's parameter record before it is used, and prices the run in device memory. refusal
 * returns the text of the first failed check, in the order written.
 */
#include "parameters.hpp"

#include <cmath>

#include "flow/drainage.hpp"
#include "frame/memory_estimate.hpp"
#include "frame/value_ranges.hpp"

namespace color_transport {

// For example, carry_bias 0.9 gives 16 / 1.0 - 14 = 2, and carry_bias 1.0 gives 16 / 1.1 - 14,
// about 0.545.
float own_colour_weight(const Parameters& params) { return 16.0f / (params.carry_bias + 0.1f) - 14.0f; }

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width <= 0 || params.height <= 0) return "colour transport needs a width and height of at least 1";
  if (!fewer_than_2_31_cells(params.width, params.height))
    return "colour transport takes grids of fewer than 2^31 cells";
  // The float fields are tested first, so the checks below that derive the walk length and the
  // own-colour weight only ever see finite inputs.
  const struct {
    float value;
    std::string_view text;
  } floats[] = {{params.walk_length_factor, "walk_length_factor is not finite"},
                {params.carry_bias, "carry_bias is not finite"},
                {params.blend_rate, "blend_rate is not finite"},
                {params.path_raise, "path_raise is not finite"},
                {params.transport_amount, "transport_amount is not finite"}};
  for (const auto& f : floats)
    if (!std::isfinite(f.value)) return f.text;
  if (!flow::walk_length_within_range(flow::long_walk_length(params.width, params.walk_length_factor)))
    return "width x walk_length_factor + 2 must lie in (0, 2^24]";
  // A finite carry_bias can still fail here: at -0.1 the sum carry_bias + 0.1 is 0, and 16 / 0 is
  // infinite.
  if (!std::isfinite(own_colour_weight(params))) return "carry_bias -0.1 gives the own colour an infinite weight";
  // A batch moves a cell part of the way to a blend of colours; beyond the whole way it overshoots, and batch after
  // batch the colours grow until they overflow.
  if (!within(params.blend_rate, 0.0f, 1.0f)) return "blend_rate must lie within [0, 1]";
  return std::nullopt;
}

std::uint64_t memory_estimate(const Parameters& params) {
  // For example, a 1024 x 1024 grid is priced at 1024 x 1024 x 64 bytes, 64 MiB.
  constexpr std::uint64_t bytes_per_cell = 64;
  return grid_memory_estimate(params.width, params.height, bytes_per_cell);
}

}  // namespace color_transport
