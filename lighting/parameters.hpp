// The lighting runs' parameters: the C record of the public header under the module's name, the stages its
// switches select, the records and grids a run refuses and its device memory estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace lighting {

using Parameters = ShadeParameters;
static_assert(sizeof(Parameters) == 120 && alignof(Parameters) == 4);
static_assert(offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, extent) == 8 && offsetof(Parameters, height_scale) == 12 &&
              offsetof(Parameters, light_direction) == 16 && offsetof(Parameters, shadow_samples) == 28 &&
              offsetof(Parameters, light_cone_angle) == 32 && offsetof(Parameters, ao_mode) == 36 &&
              offsetof(Parameters, ao_subdivisions) == 40 && offsetof(Parameters, hybrid_ao_subdivisions) == 44 &&
              offsetof(Parameters, pyramid_levels) == 48 && offsetof(Parameters, intensity) == 52 &&
              offsetof(Parameters, sun_intensity) == 56 && offsetof(Parameters, sky_intensity) == 60 &&
              offsetof(Parameters, sun_color) == 64 && offsetof(Parameters, sky_color) == 76 &&
              offsetof(Parameters, albedo) == 88 && offsetof(Parameters, first_day) == 92 &&
              offsetof(Parameters, last_day) == 96 && offsetof(Parameters, latitude) == 100 &&
              offsetof(Parameters, azimuth_offset) == 104 && offsetof(Parameters, extinction) == 108 &&
              offsetof(Parameters, direct_light) == 112 && offsetof(Parameters, ambient_light) == 113 &&
              offsetof(Parameters, shadows) == 114 && offsetof(Parameters, ambient_occlusion) == 115 &&
              offsetof(Parameters, keep_occlusion) == 116);

// The diffuse light runs with direct light; the shadow pass only together with it.
inline bool shadow_pass_runs(const Parameters& params) { return params.direct_light != 0 && params.shadows != 0; }

// Ambient occlusion darkens the ambient light only together with it, and is computed unless the caller's grid is
// kept.
inline bool occlusion_is_composed(const Parameters& params) {
  return params.ambient_light != 0 && params.ambient_occlusion != 0;
}
inline bool occlusion_pass_runs(const Parameters& params) {
  return occlusion_is_composed(params) && params.keep_occlusion == 0;
}

// The shadow pass or the occlusion pass: the stages that read the normal grid and the photon map.
inline bool ray_pass_runs(const Parameters& params) { return shadow_pass_runs(params) || occlusion_pass_runs(params); }

// Why a shading run cannot use the record, or none when it can: a width and height of at least 1; with a ray pass,
// a square grid (the rays treat it as width x width) at most 32767 wide (positions in 16.16 fixed point); with the
// shadow pass, no more light samples than the sample buffers hold; with the occlusion pass, at most 8 icosphere
// subdivisions.
std::optional<std::string_view> refusal(const Parameters& params);

// Why a shading run cannot go with the caller's grids, or none when it can: a grid that an active stage writes or
// reads is missing (the diffuse grid with direct light, the shadow grid with the shadow pass, the occlusion grid
// when occlusion is composed).
std::optional<std::string_view> grid_refusal(const Parameters& params, const float* diffuse, const float* shadow,
                                             const float* occlusion);

// Why a sun exposure run cannot use the record, or none when it can: a square grid (the rays treat it as
// width x width) of at least 2 x 2 cells (the half-resolution grid is not empty) and at most 65535 wide (the half
// grid's positions in 16.16 fixed point); a day range of 1 to 366 days between day numbers 1 and 366; an
// extinction that is finite and not negative (weights of at most 1, which the sums hold).
std::optional<std::string_view> sun_refusal(const Parameters& params);

// 72 bytes per cell, for either run.
std::uint64_t memory_estimate(const Parameters& params);

}  // namespace lighting
