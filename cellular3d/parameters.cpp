#include "parameters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/memory_estimate.hpp"
#include "kernels/saturating_conversion.hpp"
#include "lattice_layout.hpp"

namespace cellular3d {

namespace {

constexpr float highest_frequency = 512.0f;
constexpr float most_expected_cells = 1e8f;
// Two cells of margin on either side of the pixels, and the cell that holds the last pixel.
constexpr float margin_estimate = 5.0f;
constexpr std::int64_t margin_cells = 5;

// NaN runs at the highest frequency too.
float clamped_frequency(float frequency) { return frequency < highest_frequency ? frequency : highest_frequency; }

float vertical_scale(float frequency, const Parameters& params) {
  return ((frequency * params.z_stretch) * params.height_range) / params.world_size;
}

std::uint64_t saturating_uint64(double v) {
  constexpr double two_to_64 = 18446744073709551616.0;
  if (v >= two_to_64) return std::numeric_limits<std::uint64_t>::max();
  if (!(v > 0.0)) return 0;
  return static_cast<std::uint64_t>(v);
}

// The levels along z (from -2 up) that a terrain no higher than top needs, at least 5. A cell is filled only where
// its point lies below the terrain, its point lies at most |jitter_z| / 2 below the middle of its level, and the
// top surface reads up to the level above the highest filled one.
std::int64_t levels_needed(float top, float jitter_z, float vertical_scale) {
  constexpr std::int64_t fewest_levels = 5;
  constexpr double most_levels = 0x1p62;
  const float uz = 1.0f / vertical_scale;  // height units per level, as the renderer takes it
  // A terrain of NaN alone has no top (-infinity); NaN itself bounds nothing.
  const double top_level = std::max(static_cast<double>(top) / static_cast<double>(uz), -most_levels);
  const double reach = 0.5 * std::fabs(static_cast<double>(jitter_z));
  // Room for the roundings of the point and of its height: far more than they can take.
  const double slack = 1.0 + 1e-5 * (std::fabs(top_level) + reach + 1.0);
  // Levels -2 to the highest that may be filled, and one more.
  const double levels = std::floor(top_level + reach + slack) + 4.0;
  if (!(levels < most_levels)) return static_cast<std::int64_t>(most_levels);
  return levels > static_cast<double>(fewest_levels) ? static_cast<std::int64_t>(levels) : fewest_levels;
}

bool finite_and_not_negative(float v) { return std::isfinite(v) && v >= 0.0f; }

}  // namespace

lattice_estimate estimate_lattice(const Parameters& params) {
  const float f = clamped_frequency(params.frequency);
  lattice_estimate e{f, params.extent_x * f + margin_estimate, params.extent_y * f + margin_estimate,
                     vertical_scale(f, params) + margin_estimate};
  const float cells = e.cells_z * (e.cells_y * e.cells_x);
  if (cells > most_expected_cells) {
    const float shrink = std::cbrt(most_expected_cells / cells);
    e.frequency *= shrink;
    e.cells_x *= shrink;
    e.cells_y *= shrink;
    e.cells_z *= shrink;
  }
  return e;
}

lattice_shape shape_of(const Parameters& params, float terrain_top) {
  const float f = clamped_frequency(params.frequency);
  lattice_shape shape{};
  shape.cell_scale = {params.extent_x * f / static_cast<float>(params.width),
                      params.extent_y * f / static_cast<float>(params.height), vertical_scale(f, params)};
  const float last_pixel_cells[3] = {shape.cell_scale[0] * static_cast<float>(params.width - 1),
                                     shape.cell_scale[1] * static_cast<float>(params.height - 1), shape.cell_scale[2]};
  for (int axis = 0; axis < 3; ++axis)
    shape.cell_count[axis] = std::int64_t{kernels::saturating_int32(last_pixel_cells[axis])} + margin_cells;
  shape.cell_count[2] = std::min(shape.cell_count[2], levels_needed(terrain_top, params.jitter_z, shape.cell_scale[2]));
  return shape;
}

float terrain_top(const float* heights, const Parameters& params) {
  const std::size_t pixels = static_cast<std::size_t>(params.width) * static_cast<std::size_t>(params.height);
  float top = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < pixels; ++i) top = heights[i] > top ? heights[i] : top;
  return top;
}

std::optional<std::string_view> refusal(const Parameters& params) {
  if (params.width < 1 || params.height < 1) return "cellular noise needs a width and height of at least 1";
  const struct {
    bool usable;
    std::string_view text;
  } fields[] = {
      {finite_and_not_negative(params.extent_x), "extent_x must be finite and not negative"},
      {finite_and_not_negative(params.extent_y), "extent_y must be finite and not negative"},
      {finite_and_not_negative(params.z_stretch), "z_stretch must be finite and not negative"},
      {finite_and_not_negative(params.height_range), "height_range must be finite and not negative"},
      {std::isfinite(params.world_size) && params.world_size > 0.0f, "world_size must be finite and above 0"},
      {!(params.frequency < 0.0f), "frequency must not be negative"},
  };
  for (const auto& field : fields)
    if (!field.usable) return field.text;
  Parameters taken = params;
  taken.frequency = estimate_lattice(params).frequency;
  const lattice_shape shape = shape_of(taken);
  const float vertical = shape.cell_scale[2];
  if (!(std::isfinite(vertical) && vertical > 0.0f && std::isfinite(1.0f / vertical)))
    return "the vertical cell scale ((frequency x z_stretch) x height_range) / world_size must be finite and above "
           "0, with a finite reciprocal";
  constexpr std::int64_t most_cells = std::numeric_limits<std::int32_t>::max();
  const auto [cx, cy, cz] = shape.cell_count;
  if (cx > most_cells || cy > most_cells || cz > most_cells || cx * cy > most_cells || cx * cy * cz > most_cells)
    return "the lattice must have fewer than 2^31 cells";
  return std::nullopt;
}

std::uint64_t pixel_memory_estimate(const Parameters& params) {
  constexpr std::uint64_t pixel_bytes = 12;
  return grid_memory_estimate(params.width, params.height, pixel_bytes);
}

std::uint64_t expected_memory_estimate(const Parameters& params) {
  constexpr float cell_bytes = 24.0f;
  const lattice_estimate e = estimate_lattice(params);
  const auto pixels = static_cast<float>(pixel_memory_estimate(params));
  return saturating_uint64(pixels + e.cells_z * (e.cells_y * (e.cells_x * cell_bytes)));
}

std::uint64_t memory_estimate(const Parameters& params, float terrain_top) {
  constexpr double cell_bytes = 24.0;
  Parameters taken = params;
  taken.frequency = estimate_lattice(params).frequency;
  const auto pixels = static_cast<double>(pixel_memory_estimate(params));
  const std::uint64_t made =
      saturating_uint64(pixels + cell_bytes * static_cast<double>(layout_of(taken, terrain_top).cells()));
  return std::max(expected_memory_estimate(params), made);
}

}  // namespace cellular3d
