// The per-particle records of a batch: where a particle is and how big, what the rendering reads of it, and how
// it moves. The module holds 1024 of each, one per batch slot; the device reads them as they are laid out here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace debris {

// Plain float pairs and triples: the records keep the layout of packed floats, which SYCL's vectors (aligned to
// their padded size) would not.
struct plane_vector {
  float x, y;
};

struct space_vector {
  float x, y, z;
};

struct DebrisPosition {
  float x;     // world x, in [0, extent] at placement
  float y;     // world y
  float z;     // always 0
  float size;  // world size, between min_size and max_size
};

struct DebrisParticle {
  plane_vector cell_position;   // final position in cells, written by the footprint kernel
  plane_vector start_position;  // the placement position, world units
  std::uint64_t work;           // cells of the footprint inside the grid: a large rock holds more than 2^32
  std::uint32_t seed;           // 31-bit seed of the rock's shape
  float size_in_cells;
  float relative_size;  // size / max_size
  float rock_height;
  plane_vector gradient;  // slope gradient under the rock
  float slope;            // length of the gradient
  float base_height;      // terrain height under the rock
};

struct DebrisMotionState {
  plane_vector velocity;          // planar velocity
  space_vector surface_velocity;  // the planar velocity carried along the terrain surface
  bool active;                    // cleared when a step takes the particle out of the domain
};

static_assert(std::is_trivially_copyable_v<DebrisPosition> && sizeof(DebrisPosition) == 16 &&
              offsetof(DebrisPosition, z) == 8 && offsetof(DebrisPosition, size) == 12);
static_assert(std::is_trivially_copyable_v<DebrisParticle> && sizeof(DebrisParticle) == 56 &&
              offsetof(DebrisParticle, start_position) == 8 && offsetof(DebrisParticle, work) == 16 &&
              offsetof(DebrisParticle, seed) == 24 && offsetof(DebrisParticle, size_in_cells) == 28 &&
              offsetof(DebrisParticle, relative_size) == 32 && offsetof(DebrisParticle, rock_height) == 36 &&
              offsetof(DebrisParticle, gradient) == 40 && offsetof(DebrisParticle, slope) == 48 &&
              offsetof(DebrisParticle, base_height) == 52);
static_assert(std::is_trivially_copyable_v<DebrisMotionState> && sizeof(DebrisMotionState) == 24 &&
              offsetof(DebrisMotionState, surface_velocity) == 8 && offsetof(DebrisMotionState, active) == 20);

}  // namespace debris
