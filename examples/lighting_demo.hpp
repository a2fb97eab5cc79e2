// The shading as a host uses it: a terrain lit by a low sun, its soft shadows, the sky it sees, and the light it
// receives from a warm sun and a blue sky in colour; and the sunlight it receives over a summer and a winter.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/png_image.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The grids of a shading run with every stage: the diffuse light, the lit fraction of the sun past the terrain's
// shadows, the ambient occlusion at full resolution and the composed light in three channels; and the ambient
// occlusion of a second run through the lighting pyramid.
struct lighting_grids {
  float_grid diffuse;
  float_grid shadow;
  float_grid occlusion;
  colour_grids composed;
  float_grid hybrid_occlusion;
};

// How the composed light shows: a fixed exposure instead of the picture's own range, black at 0 and full colour
// at 0.7 (brighter values clamped), about the light a slope facing the demo's sun reflects, so that flat ground
// comes out in mid tones and shade in the sky's dim blue.
inline constexpr value_range demo_composed_light_shown{0.0, 0.7};

// The grids after Shade over the square terrain; throws std::runtime_error naming the status when the run fails.
lighting_grids shaded_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

// The sun exposure of June to August and of December to February at 45 degrees north.
struct sun_exposure_grids {
  float_grid summer;
  float_grid winter;
};

// Both seasons shown on one scale, black at 0 and white at 1.2, about a slope facing the summer sun, so that
// the winter comes out darker.
inline constexpr value_range demo_sun_exposure_shown{0.0, 1.2};

// The grids after SunLightIntegral over the square terrain; throws std::runtime_error naming the status when a
// run fails.
sun_exposure_grids sun_exposed_terrain(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);
