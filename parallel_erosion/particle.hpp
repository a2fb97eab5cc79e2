// The particle record: one particle's state and the path it walked in the latest flow launch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sycl/sycl.hpp>

namespace parallel_erosion {

// Points a particle records per flow launch: its start and at most 11 steps.
inline constexpr int path_capacity = 12;

// Grid height of a fresh particle's carved height: below any terrain, and below the test against -999999.
inline constexpr float unset_carved_height = -999999.875f;
inline constexpr float unset_carved_height_limit = -999999.0f;

struct alignas(256) Particle {
  float heights[path_capacity];  // height at each path point; after an uphill step, the height climbed to
  float rises[path_capacity];    // for an uphill step, the climb from the point; otherwise 0
  sycl::vec<float, 2> path[path_capacity];
  sycl::vec<float, 2> position;  // (x, y) in cells: x along the columns, y along the rows
  std::uint32_t id;
  std::int32_t steps;  // points recorded in the latest launch
  std::int32_t total_steps;
  std::int32_t uphill_steps;
  bool stuck;
  bool halted;
  float carved_height;
  float previous_height;
  float sediment;
  float deposit;
  std::int32_t direction;  // index into the direction table
};

// The fields fill the first 240 bytes; kernels copy only those.
inline constexpr std::size_t particle_field_bytes = offsetof(Particle, direction) + sizeof(std::int32_t);

static_assert(sizeof(Particle) == 256 && particle_field_bytes == 240);
static_assert(offsetof(Particle, path) == 96 && offsetof(Particle, position) == 192 && offsetof(Particle, id) == 200 &&
              offsetof(Particle, stuck) == 216 && offsetof(Particle, carved_height) == 220);

inline void copy_particle_fields(Particle& to, const Particle& from) {
  std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), particle_field_bytes);
}

}  // namespace parallel_erosion
