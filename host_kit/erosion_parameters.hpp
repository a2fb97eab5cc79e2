// A particle erosion record with moderate carving, deposition and shaping, for a terrain of the given extent.
#pragma once

#include <cstdint>

#include "pelorin_terrain.h"

// terrain_size: world width of the grid; height_scale: world height of a grid value of 1.
inline ParallelErosionParameters erosion_parameters(std::int32_t width, std::int32_t height, float terrain_size,
                                                    float height_scale, float feature_size, float iterations,
                                                    std::int32_t seed) {
  ParallelErosionParameters p{};
  p.width = width;
  p.height = height;
  p.terrain_size = terrain_size;
  p.height_scale = height_scale;
  p.feature_size = feature_size;
  p.iterations = iterations;
  p.seed = seed;
  p.erosion_strength = 0.5f;
  p.shape_strength = 0.5f;
  p.shape_factor = 0.5f;
  p.slope_factor = 1.0f;
  p.slope_limit_angle = 30.0f;
  p.flat_deposition = 0.5f;
  p.flat_angle = 5.0f;
  p.band_deposition = 0.5f;
  p.band_angle = 20.0f;
  p.capacity_blend = 0.3f;
  return p;
}
