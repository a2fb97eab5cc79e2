// One flow launch of one particle: at most 11 steps of one cell downhill over a level's heights, steered by
// inertia and a seeded wobble, recording the points it passes.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/bilinear_sample.hpp"
#include "kernels/prefetch.hpp"
#include "particle.hpp"

namespace parallel_erosion {

// Steps per launch: the start point and 11 steps fill the path's 12 points.
inline constexpr int steps_per_launch = path_capacity - 1;

// The direction table's length; particles walk through it with a five-bit index.
inline constexpr std::uint32_t direction_count = 32;

// How much of the previous direction a particle keeps: much more after an uphill step, so that it climbs on
// over a ridge rather than turning back.
inline constexpr float inertia_after_uphill = 15.0f;
inline constexpr float inertia_after_downhill = 0.5f;
inline constexpr float wobble = 0.25f;  // share of the direction table's entry in each new direction

// Uphill steps a particle may take in its life before the next one makes it stuck.
inline constexpr std::int32_t uphill_allowance = 3;

// A level's heights, row-major; heights are cell-centred: cell (r, c) holds the value at (c + 0.5, r + 0.5).
struct terrain_view {
  const float* heights;
  std::int64_t columns, rows;

  // Only positions inside sample four cells of the grid.
  bool inside(float x, float y) const {
    return x >= 0.5f && x < static_cast<float>(columns) - 1.5f && y >= 0.5f && y < static_cast<float>(rows) - 1.5f;
  }

  // The points a particle may record in its life: as many launches as the level has columns and rows. Rivers
  // end far sooner; a walk this long goes round over ground that its own carving keeps lowering, and retiring
  // it bounds the launches of every iteration, whatever the heights.
  std::int64_t lifetime_points() const { return path_capacity * (columns + rows); }

  // Fetches the cells a sample at (x, y) reads, or the nearest inside (any x and y, NaN included; the grid has
  // at least two rows, as where a particle can stand).
  void prefetch(float x, float y) const {
    const auto column = static_cast<std::int64_t>(sycl::fmin(sycl::fmax(x - 0.5f, 0.0f), float(columns - 1)));
    const auto row = static_cast<std::int64_t>(sycl::fmin(sycl::fmax(y - 0.5f, 0.0f), float(rows - 2)));
    kernels::prefetch(heights + row * columns + column);
    kernels::prefetch(heights + (row + 1) * columns + column);
  }
};

using terrain_sample = kernels::height_sample;
using kernels::gradient_length;

// The bilinear height and gradient at (x, y).
inline terrain_sample sample_terrain(const terrain_view& terrain, float x, float y) {
  return kernels::sample_bilinear(terrain.heights, terrain.columns, terrain.rows, x, y);
}

// Walks the particle for one launch. visit(row, column) counts a visit of a cell. The caller lists the
// particle again when it is not halted afterwards.
template <typename Visit>
void walk_particle(Particle& p, const terrain_view& terrain, const sycl::vec<float, 2>* directions,
                   const Visit& visit) {
  p.steps = 0;
  float x = p.position.x(), y = p.position.y();
  if (!terrain.inside(x, y)) {
    p.halted = true;
    return;
  }
  const terrain_sample start = sample_terrain(terrain, x, y);
  p.halted = false;
  float h = start.height;
  const float length = gradient_length(start);
  // Written as a test for flat ground, so that a NaN slope takes the step loop, whose candidate is not inside:
  // the particle halts there rather than standing still for ever.
  const bool flat = length <= 0.0f;
  sycl::vec<float, 2> dir{0.0f, 0.0f};
  if (flat)
    p.halted = true;
  else
    dir = {-start.gx / length, -start.gy / length};
  if (p.carved_height <= unset_carved_height_limit) p.carved_height = h;
  p.previous_height = h;

  bool climbing = false, left = false;
  int recorded = 0;
  float nx = x, ny = y;  // the candidate next point; the start itself when the particle cannot step
  const auto record = [&](int k, float px, float py, float height) {
    p.path[k] = {px, py};
    p.heights[k] = height;
    p.rises[k] = 0.0f;
    visit(static_cast<std::int64_t>(sycl::floor(py)), static_cast<std::int64_t>(sycl::floor(px)));
    recorded = k + 1;
  };
  if (!flat) {
    for (int k = 0; k < steps_per_launch; ++k) {
      record(k, x, y, h);
      nx = x + dir.x();
      ny = y + dir.y();
      // The step after this one most likely goes on in the same direction: its cells are fetched meanwhile.
      terrain.prefetch(nx + dir.x(), ny + dir.y());
      if (!terrain.inside(nx, ny)) {
        p.halted = true;
        left = true;
        break;
      }
      const terrain_sample next = sample_terrain(terrain, nx, ny);
      p.halted = false;
      p.direction = (p.direction + 1) & static_cast<std::int32_t>(direction_count - 1);
      bool last_step = false;
      sycl::vec<float, 2> new_dir{0.0f, 0.0f};
      const float next_length = gradient_length(next);
      if (next_length > 0.0f) {
        const float inertia = climbing ? inertia_after_uphill : inertia_after_downhill;
        const sycl::vec<float, 2> r = directions[p.direction];
        const sycl::vec<float, 2> v{dir.x() * inertia - next.gx / next_length + wobble * r.x(),
                                    dir.y() * inertia - next.gy / next_length + wobble * r.y()};
        new_dir = v / sycl::sqrt(v.x() * v.x() + v.y() * v.y());
      } else {
        last_step = true;  // flat ahead: step there, then stop
      }
      if (next.height < h) {
        p.rises[k] = 0.0f;
        climbing = false;
      } else {  // uphill or level
        p.heights[k] = next.height;
        p.rises[k] = next.height - h;
        climbing = true;
        const std::int32_t earlier_uphill = p.uphill_steps++;
        // Stuck on the fifth climb of its life, or on climbing from one of its first three points.
        if (earlier_uphill > uphill_allowance || p.total_steps + k <= 2) {
          p.stuck = true;
          last_step = true;
        }
      }
      dir = new_dir;
      h = next.height;
      if (last_step || k == steps_per_launch - 1) break;
      x = nx;
      y = ny;
    }
  }
  if (climbing) p.stuck = true;  // the climb would not survive into the next launch
  if (p.stuck || left) {
    p.position = {x, y};
  } else {
    record(recorded, nx, ny, h);
    p.position = {nx, ny};
  }
  p.steps = recorded;
  p.total_steps += recorded;
  if (p.stuck || p.total_steps >= terrain.lifetime_points()) p.halted = true;
}

}  // namespace parallel_erosion
