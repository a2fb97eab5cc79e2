// The composition of a cell's light terms (diffuse light, shadow, ambient occlusion) with the light colours and an
// albedo into three channels, and the row loop that reads only the grids the switches call for.
#pragma once

#include <cmath>
#include <cstdint>

#include "parameters.hpp"
#include "simd/loop_hints.hpp"

namespace lighting {

// What a run composes, folded on the host: the colours times their intensities and the switches.
struct composition_constants {
  float sun[3];
  float sky[3];
  float albedo;
  bool direct_light;
  bool shadows;
  bool ambient_light;
  bool ambient_occlusion;
};

inline composition_constants composition_constants_of(const Parameters& params) {
  const float sun_scale = params.intensity * params.sun_intensity;
  const float sky_scale = params.intensity * params.sky_intensity;
  composition_constants k{};
  for (int c = 0; c < 3; ++c) {
    k.sun[c] = params.sun_color[c] * sun_scale;
    k.sky[c] = params.sky_color[c] * sky_scale;
  }
  k.albedo = params.albedo;
  k.direct_light = params.direct_light != 0;
  k.shadows = params.shadows != 0;
  k.ambient_light = params.ambient_light != 0;
  k.ambient_occlusion = params.ambient_occlusion != 0;
  return k;
}

// One channel of a cell: (sky x ambient + sun x direct) x reflectance, the sum as one fused multiply-add.
[[gnu::always_inline]] inline float composed_channel(float sun, float sky, float direct, float ambient,
                                                     float reflectance) {
  return std::fma(sky, ambient, sun * direct) * reflectance;
}

// A term along a row: the cells of a grid, or one value for all (then the grid is never loaded).
struct grid_row {
  const float* cells;
  float at(std::int64_t c) const { return cells[c]; }
};
struct constant_row {
  float value;
  float at(std::int64_t) const { return value; }
};

// The reflectance of channel ch along a row: three albedo grids, or the record's albedo.
struct albedo_rows {
  const float* channels[3];
  float at(int ch, std::int64_t c) const { return channels[ch][c]; }
};
struct uniform_albedo {
  float value;
  float at(int, std::int64_t) const { return value; }
};

// The grids of a composition, whole; a grid that the switches leave unread may be a one-cell placeholder.
struct composition_grids {
  const float* diffuse;
  const float* shadow;
  const float* occlusion;
  float* composed[3];
};

// Calls body with the row at offset of grid when read_grid is set, else with value along the whole row.
template <typename Body>
[[gnu::always_inline]] inline void with_term_row(bool read_grid, const float* grid, std::int64_t offset, float value,
                                                 const Body& body) {
  if (read_grid)
    body(grid_row{grid + offset});
  else
    body(constant_row{value});
}

// Row r of the composed grids, columns wide. The direct term is diffuse x shadow, where an unread diffuse grid
// stands as 1 and an unread shadow grid as 1 with direct light, 0 without; the ambient term is the occlusion, or 1
// with ambient light and 0 without.
template <typename Reflectance>
[[gnu::always_inline]] inline void compose_row(const composition_grids& g, std::int64_t r, std::int64_t columns,
                                               const composition_constants& k, const Reflectance& reflectance) {
  const std::int64_t row = r * columns;
  float* out_0 = g.composed[0] + row;
  float* out_1 = g.composed[1] + row;
  float* out_2 = g.composed[2] + row;
  const bool read_shadow = k.direct_light && k.shadows;
  const bool read_occlusion = k.ambient_light && k.ambient_occlusion;
  with_term_row(
      k.direct_light, g.diffuse, row, 1.0f, [&](auto diffuse) __attribute__((always_inline)) {
        with_term_row(
            read_shadow, g.shadow, row, k.direct_light ? 1.0f : 0.0f, [&](auto shadow) __attribute__((always_inline)) {
              with_term_row(
                  read_occlusion, g.occlusion, row,
                  k.ambient_light ? 1.0f : 0.0f, [&](auto ambient) __attribute__((always_inline)) {
                    SIMD_VECTORISED_LOOP
                    for (std::int64_t c = 0; c < columns; ++c) {
                      const float direct = diffuse.at(c) * shadow.at(c);
                      const float a = ambient.at(c);
                      out_0[c] = composed_channel(k.sun[0], k.sky[0], direct, a, reflectance.at(0, c));
                      out_1[c] = composed_channel(k.sun[1], k.sky[1], direct, a, reflectance.at(1, c));
                      out_2[c] = composed_channel(k.sun[2], k.sky[2], direct, a, reflectance.at(2, c));
                    }
                  });
            });
      });
}

}  // namespace lighting
