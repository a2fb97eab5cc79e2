// The rock surface that one particle offers one cell, for the faceted and the rounded rocks: the terrain plane
// under the particle plus a rock profile, taken in a frame that turns with the slope. The rasterizer kernels call
// these per work item; the bounds test and the cell update stay theirs.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"
#include "records.hpp"
#include "sharp_shape.hpp"
#include "value_noise.hpp"

namespace debris {

// The two warp grids as a kernel passes them: row-major, both `columns` (M) wide and at least `rows` rows long.
struct warp_grids {
  const float* a;
  const float* b;
  std::uint32_t rows;
  std::uint32_t columns;
};

// What a rock offers a cell: its surface height there and the rock's value that goes with a raise.
struct rock_sample {
  float z;
  float value;
};

// Whether the cell position (X, Y) lies in the n x n grid, tested before any rounding; false for NaN.
inline bool inside_grid(float x, float y, float n) { return 0.0f <= x && x < n && 0.0f <= y && y < n; }

inline constexpr float facet_stretch = 0x1.051eb8p-2f;          // 0.255, bits 0x3E828F5C
inline constexpr float facet_shape_scale = 0x1.333334p+0f;      // 1.2, bits 0x3F99999A
inline constexpr float facet_profile_weight = 0x1.c28f5cp-3f;   // 0.22, bits 0x3E6147AE
inline constexpr float facet_profile_floor = -0x1.869fe6p+16f;  // -99999.9, bits 0xC7C34FF3
inline constexpr float facet_warp_weight = 0x1.99999ap-6f;      // 0.025, bits 0x3CCCCCCD
inline constexpr float steep_height_gain = 0x1.666666p-1f;      // 0.7, bits 0x3F333333
inline constexpr float rounded_stretch = 0x1.19999ap-1f;        // 0.55, bits 0x3F0CCCCD
inline constexpr float rounded_warp_weight = 0x1.0a3d70p-3f;    // 0.13, bits 0x3E051EB8
inline constexpr float hundred_of_draw = 0x1.9p-26f;            // 100 x 2^-32, bits 0x32C80000

namespace detail {

// A cell seen from its particle: the unit slope direction, the cell centre's offset along and across it, and the
// steepness (rise over run in world units).
struct slope_frame {
  float ex, ey;
  float along, across;
  float steepness;
};

inline slope_frame slope_frame_at(float x, float y, const DebrisParticle& particle, float cell_height_scale) {
  const float inverse_slope = 1.0f / particle.slope;
  const float ex = particle.gradient.x * inverse_slope;
  const float ey = particle.gradient.y * inverse_slope;
  const float du = std::floor(x) + (0.5f - particle.cell_position.x);
  const float dv = std::floor(y) + (0.5f - particle.cell_position.y);
  return {ex, ey, du * ex + dv * ey, dv * ex - du * ey, particle.slope / cell_height_scale};
}

// x held to [0, width - 1]; a NaN x gives width - 1, so it never reaches an index.
inline float clamp_to_width(float x, float width) { return std::fmax(0.0f, std::fmin(x, width - 1.0f)); }

struct warp_samples {
  float a, b;
};

// Both grids at the cell (row, column), truncated toward zero and held to last_row and the last column.
inline warp_samples sample_warp(const warp_grids& grids, float row, float column, std::uint32_t last_row) {
  const std::uint32_t r = kernels::saturating_uint32(row);
  const std::uint32_t c = kernels::saturating_uint32(column);
  const std::uint64_t offset =
      std::uint64_t{r < last_row ? r : last_row} * grids.columns + (c < grids.columns - 1u ? c : grids.columns - 1u);
  return {grids.a[offset], grids.b[offset]};
}

}  // namespace detail

// The faceted rock of particle, with its two shapes, at the cell position (X, Y). Along the slope the shape is
// stretched and bent towards the downhill side; the warp grids roughen its profile.
inline rock_sample faceted_surface(float x, float y, const DebrisParticle& particle, const SharpShape& shape_a,
                                   const SharpShape& shape_b, const warp_grids& warp, float cell_height_scale) {
  using namespace detail;
  const slope_frame frame = slope_frame_at(x, y, particle, cell_height_scale);
  const float s = particle.size_in_cells, t = frame.steepness;

  const float stretched = frame.along + facet_stretch * t * frame.along;
  const float b = stretched * (1.0f / s);
  const float e = 0.5f - stretched * (1.0f / s);
  const float kt = 1.0f - 1.0f / (1.0f + 6.0f * t);
  const float bend = (e - e * e) * kt + b;
  const float along = bend * s;
  const float u = along * frame.ex - frame.across * frame.ey;
  const float v = along * frame.ey + frame.across * frame.ex;

  const float shape_u = 0.5f - u * (facet_shape_scale / s);
  const float shape_v = 0.5f - v * (facet_shape_scale / s);
  const float ma = shape_value(shape_a, shape_u, shape_v), mb = shape_value(shape_b, shape_u, shape_v);
  const float f = facet_profile_weight * ((mb + ma) + (mb < ma ? mb : ma));
  // Outside the shapes f is negative and the profile falls steeply to the floor; NaN stays NaN.
  const float profile = f >= 0.0f ? f : (f <= -1.0f ? facet_profile_floor : f / (f + 1.0f));

  std::uint32_t state = kernel_random::start_state(particle.seed);
  const float row_shift = kernel_random::draw(state);
  kernel_random::advance(state);
  const float value = kernel_random::draw(state);

  const std::uint32_t m = warp.columns;
  const float width = static_cast<float>(m), last = static_cast<float>(m - 1u), centre = static_cast<float>(m / 2u);
  const float row = row_shift * width + clamp_to_width(bend * last + centre, width);
  const float column = clamp_to_width(frame.across * last * (1.0f / s) + centre, width);
  const std::uint32_t last_row = 2u * m - 1u < warp.rows - 1u ? 2u * m - 1u : warp.rows - 1u;
  const warp_samples w = sample_warp(warp, row, column, last_row);

  const float height = particle.rock_height + steep_height_gain * t * particle.rock_height;
  const float z = ((u * particle.gradient.x + particle.base_height) + v * particle.gradient.y) +
                  height * (profile + facet_warp_weight * (w.a + w.b));
  return {z, value};
}

// The rounded rock of particle at the cell position (X, Y): a spherical cap around the particle, shortened along
// the slope and sampled at a point that value noise and the warp grids displace. Its warp row is held to the
// last row of the grids given.
inline rock_sample rounded_surface(float x, float y, const DebrisParticle& particle, const warp_grids& warp,
                                   float cell_height_scale) {
  using namespace detail;
  const slope_frame frame = slope_frame_at(x, y, particle, cell_height_scale);
  const float s = particle.size_in_cells, t = frame.steepness;

  const float along = frame.along + rounded_stretch * t * frame.along;
  const float a = frame.across * (1.0f / s), b = along * (1.0f / s);

  std::uint32_t state = kernel_random::start_state(particle.seed);
  std::uint32_t draw[6];
  for (std::uint32_t& d : draw) d = kernel_random::raw_draw(state);

  const std::uint32_t m = warp.columns;
  const float width = static_cast<float>(m), centre = static_cast<float>(m / 2u);
  const float column = clamp_to_width(a * width + centre, width);
  const float row = clamp_to_width(b * width + centre, width) + 7.0f * width * kernel_random::unit_value(draw[4]);
  const warp_samples w = sample_warp(warp, row, column, warp.rows - 1u);

  const auto offset = [](std::uint32_t raw) { return static_cast<float>(raw) * hundred_of_draw; };
  const float noise_a = value_noise(1.5f * a + offset(draw[0]), 1.5f * b + offset(draw[1]));
  const float noise_b = value_noise(1.5f * a + offset(draw[2]), 1.5f * b + offset(draw[3]));

  const float cx = particle.cell_position.x, cy = particle.cell_position.y;
  const float sx = cx + (along * frame.ex - frame.across * frame.ey) + 0.1f * s * (noise_a + 0.7f * w.a);
  const float sy = cy + (along * frame.ey + frame.across * frame.ex) + 0.1f * s * (noise_b + 0.7f * w.b);
  const float e = ((cx - sx) * (cx - sx) + (cy - sy) * (cy - sy)) / (0.1f * (s * s));
  const float cap = e > 1.0f ? -10.0f : std::sqrt(1.0f - e);

  const float shape = (1.0f + 0.5f * t) * (cap + rounded_warp_weight * (w.a + w.b)) - 0.5f * t;
  const float height = (0.3f - 0.1f * particle.relative_size) * s * cell_height_scale * (1.0f + steep_height_gain * t);
  const float z =
      ((sx - cx) * particle.gradient.x + particle.base_height) + (sy - cy) * particle.gradient.y + height * shape;
  return {z, kernel_random::unit_value(draw[5])};
}

}  // namespace debris
