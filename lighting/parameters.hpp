// The lighting runs' parameters: the C record of the public header under the module's name.
#pragma once

#include <cstddef>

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

}  // namespace lighting
