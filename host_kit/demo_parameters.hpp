// The records the example host and the export table run each export with, for a terrain of the given shape.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "erosion_parameters.hpp"
#include "pelorin_terrain.h"

// 4 km across, 600 m from the lowest to the highest grid value, features up to 500 m.
inline ParallelErosionParameters demo_erosion_parameters(std::int32_t width, std::int32_t height) {
  return erosion_parameters(width, height, 4000.0f, 600.0f, 500.0f, 24.0f, 1);
}

inline ThermalParameters demo_thermal_parameters(std::int32_t width, std::int32_t height) {
  ThermalParameters p{};
  p.width = width;
  p.height = height;
  p.duration = 0.5f;
  p.erosion_rate = 1.0f;
  p.curvature = 0.5f;
  p.talus_angle = 25.0f;
  p.world_size = 4000.0f;   // metres across
  p.world_height = 600.0f;  // metres from the lowest to the highest grid value
  p.feature_size = 500.0f;
  p.sediment_removal = 0.1f;
  return p;
}

// A pyramid down to levels about 20 cells wide (ratio width / 10), slopes scaled for heights from 0 to 1 so that
// the passes wear the terrain without levelling it; a negative strength wears down what stands out.
inline ThermalShaperParameters demo_shaper_parameters(std::int32_t width, std::int32_t height) {
  return {.width = width,
          .height = height,
          .scale = 1000.0f,
          .slope_divisor = 40.0f * static_cast<float>(width),
          .level_span = 100.0f,
          .blend = 1.0f,
          .strength = -1.0f,
          .detail_gain = 1.0f};
}

// Radius 2, two passes: clears the one-cell speckles of with_speckles.
inline MedianFilterParameters demo_median_parameters(std::uint32_t size) { return {size, 2, 2}; }

// Long walks cross half the grid's width; each visit raises the walked heights a little, so that later batches
// spread beside the paths already taken.
inline FlowParameters demo_flow_parameters(std::int32_t width, std::int32_t height) {
  return {.width = width, .height = height, .walk_length_factor = 0.5f, .path_raise = 1.0f, .seed = 11};
}

// Long walks cross half the grid's width; a walk carries a colour about 0.13 x the grid's height (transport amount
// 0.6) before it picks up the next; the own colour weighs about 0.55 (carry bias 1), so where walks gather the
// carried colour wins, and each batch moves a visited cell half way to its blend.
inline ColorTransportParameters demo_color_transport_parameters(std::int32_t width, std::int32_t height) {
  return {.width = width,
          .height = height,
          .walk_length_factor = 0.5f,
          .carry_bias = 1.0f,
          .blend_rate = 0.5f,
          .path_raise = 1.0f,
          .transport_amount = 0.6f,
          .seed = 11};
}

// A terrain 100 m across and 30 m high; 4000 particles of 0.5 to 2 m slide on moderate friction, half deflected
// where they hit a steeper slope.
inline DebrisParameters demo_debris_parameters(std::uint32_t resolution) {
  return {.resolution = resolution,
          .extent = 100.0f,
          .height_scale = 30.0f,
          .particle_count = 4000,
          .max_size = 2.0f,
          .min_size = 0.5f,
          .friction = 0.3f,
          .deflection = 0.5f,
          .seed = 11};
}

// The dune field: the terrain raised to 30 height units and covered by up to 2 units of sand; a cell is a quarter
// of a height unit wide (k = 0.25), sand slides above 33 degrees, and 100 iterations drift it.
inline constexpr float demo_dune_relief = 30.0f;
inline constexpr float demo_dune_sand_depth = 2.0f;

inline DuneParameters demo_dune_parameters(std::int32_t side) {
  return {.width = side,
          .height = side,
          .duration = 100.0f / 2560.0f,
          .repose_angle = 33.0f,
          .horizontal_extent = 0.25f * static_cast<float>(side),
          .vertical_extent = 1.0f};
}

// A terrain 4 km across and 600 m high under a sun in the north-west (rows run from north to south, columns from
// west to east) 35 degrees above the horizon: soft shadows from a centre sample and 3 rings (37 samples) in a cone
// of 3 degrees, a warm sun and a dimmer blue sky over a uniform albedo of 0.6; no ambient occlusion.
inline ShadeParameters demo_shade_parameters(std::int32_t side) {
  const float elevation = 35.0f * std::numbers::pi_v<float> / 180.0f;
  const float towards_north_and_west = -std::cos(elevation) * std::numbers::sqrt2_v<float> / 2.0f;
  return {.width = side,
          .height = side,
          .extent = 4000.0f,
          .height_scale = 600.0f,
          .light_direction = {towards_north_and_west, towards_north_and_west, std::sin(elevation)},
          .shadow_samples = 3,
          .light_cone_angle = 3.0f,
          .ao_subdivisions = 3,
          .hybrid_ao_subdivisions = 4,
          .pyramid_levels = 3,
          .intensity = 1.0f,
          .sun_intensity = 1.0f,
          .sky_intensity = 0.3f,
          .sun_color = {1.0f, 0.85f, 0.65f},
          .sky_color = {0.45f, 0.6f, 1.0f},
          .albedo = 0.6f,
          .direct_light = 1,
          .ambient_light = 1,
          .shadows = 1,
          .ambient_occlusion = 1};
}

// The same terrain's sun exposure over the days first_day to last_day at 45 degrees north, under a slightly hazy
// sky.
inline ShadeParameters demo_sun_parameters(std::int32_t side, std::int32_t first_day, std::int32_t last_day) {
  return {.width = side,
          .height = side,
          .extent = 4000.0f,
          .height_scale = 600.0f,
          .first_day = first_day,
          .last_day = last_day,
          .latitude = 45.0f,
          .extinction = 0.05f};
}

// A torus over the middle of the terrain, tilted 60 degrees about x and turned 20 about z, at 60 % of the size that
// fits the grid, its centre half a terrain height above the middle height.
inline MeshParameters demo_torus_parameters(std::int32_t side) {
  return {.width = side,
          .height = side,
          .height_ratio = 1.0f,
          .rotation_x = 60.0f,
          .rotation_z = 20.0f,
          .zoom = 0.6f,
          .offset_z = 0.5f};
}

// A point cloud of the terrain: points at random places, each at its cell's height.
inline constexpr std::size_t demo_point_cloud_points = 6000;
inline constexpr unsigned demo_point_cloud_seed = 25;

// A coarse mesh of the terrain (x and y in cells, z the height times the side) fitted back over it, its lowest
// point a hundredth of a height unit up: its triangles show where the terrain dips between the mesh's samples.
inline MeshParameters demo_coarse_mesh_parameters(std::int32_t side) {
  return {.width = side, .height = side, .height_ratio = 1.0f, .zoom = 1.0f, .offset_z = 0.01f, .snap_bottom = 1};
}

// A sphere and a box (x, y and z in fractions of the width) half sunk into the terrain, displaced by three noise
// maps by up to four hundredths of the width either way; a height unit spans the width.
inline constexpr std::uint32_t demo_displacement_map_seeds[3] = {31, 32, 33};

inline MeshParameters demo_displacement_parameters(std::int32_t side, bool horizontal, bool supersample) {
  return {.width = side,
          .height = side,
          .height_ratio = 1.0f,
          .displacement_scale = 0.08f,
          .displacement_offset = -0.5f,
          .horizontal_displacement = static_cast<std::uint8_t>(horizontal),
          .supersample = static_cast<std::uint8_t>(supersample)};
}

// Cells a sixteenth of the terrain's width across and sixteen levels over its heights from 0 to 1 (lattice
// frequency 16 over extents 1), jittered over whole cells; gap is the space left between neighbouring cells, in
// cells.
inline Cellular3DParameters demo_cellular_parameters(std::int32_t width, std::int32_t height, std::int32_t generator,
                                                     float gap) {
  return {.width = width,
          .height = height,
          .frequency = 16.0f,
          .mask_strength = gap,
          .extent_x = 1.0f,
          .extent_y = static_cast<float>(height) / static_cast<float>(width),
          .height_range = 1.0f,
          .jitter_x = 1.0f,
          .jitter_y = 1.0f,
          .jitter_z = 1.0f,
          .seed = 11,
          .world_size = 1.0f,
          .z_stretch = 1.0f,
          .generator = generator};
}

// Stamps of 32 x 32 cells from an atlas of six (two each of cones, domes and rings) up to a fifth of the
// terrain's relief high, one instance for every 2000 cells, scattered with a seed of their own.
inline constexpr std::size_t demo_stamp_size = 32;
inline constexpr std::size_t demo_stamp_count = 6;
inline constexpr float demo_stamp_peak = 0.2f;
inline constexpr std::uint32_t demo_stamp_seed = 17;

inline std::size_t demo_instance_count(std::size_t width, std::size_t height) { return width * height / 2000 + 1; }

inline StampInstancerParameters demo_stamp_parameters(std::size_t width, std::size_t height,
                                                      std::size_t instance_count) {
  return {.width = static_cast<std::int32_t>(width),
          .height = static_cast<std::int32_t>(height),
          .atlas_width = static_cast<std::int32_t>(demo_stamp_size),
          .atlas_height = static_cast<std::int32_t>(demo_stamp_size * demo_stamp_count),
          .stamp_width = static_cast<std::uint32_t>(demo_stamp_size),
          .stamp_height = static_cast<std::uint32_t>(demo_stamp_size),
          .instance_count = static_cast<std::int32_t>(instance_count)};
}

// The normal map of the terrain under a coarse mesh of it: a height unit spans a quarter of the width.
inline MeshParameters demo_normal_map_parameters(std::int32_t width, std::int32_t height) {
  return {.width = width, .height = height, .height_ratio = 0.25f};
}
