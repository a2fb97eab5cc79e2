// Every lattice cell's feature point, weight and value: the point jittered inside the cell by draws from the cell's
// hash, filled when it lies below the terrain, and a random value that becomes the id of the pixels it covers.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <sycl/sycl.hpp>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"
#include "kernels/streaming_copy.hpp"
#include "simd/loop_hints.hpp"

namespace cellular3d {

// FNV-1a over the cell's coordinates taken as whole 32-bit words, in the order x, y, z: one step a word. The steps
// of x and y, shared by a column of cells, are column_hash.
inline std::uint32_t hash_step(std::uint32_t h, std::int32_t word) {
  constexpr std::uint32_t prime = 16777619u;
  return (h ^ static_cast<std::uint32_t>(word)) * prime;
}

inline std::uint32_t column_hash(std::int32_t x, std::int32_t y) {
  constexpr std::uint32_t offset_basis = 0x811C9DC5u;
  return hash_step(hash_step(offset_basis, x), y);
}

inline std::uint32_t cell_hash(std::int32_t x, std::int32_t y, std::int32_t z) {
  return hash_step(column_hash(x, y), z);
}

// The draws of render<0>: a 32-bit linear congruential generator whose numbers are the low 16 bits of each new
// state, scaled by 1 / 65535.
class lcg_draws {
 public:
  explicit lcg_draws(std::uint32_t start) : state_(start) {}

  // In [-0.5, 0.5], rounded once.
  float offset() { return std::fma(next(), unit, -0.5f); }
  // In [0, 1].
  float value() { return next() * unit; }

 private:
  static constexpr float unit = std::bit_cast<float>(0x37800080u);  // 1 / 65535 rounded to float

  float next() {
    state_ = state_ * 0x5391313Du + 0x22FC2945u;
    return static_cast<float>(state_ & 0xFFFFu);
  }

  std::uint32_t state_;
};

// The draws of render<1>: the kernels' xorshift generator.
class xorshift_draws {
 public:
  explicit xorshift_draws(std::uint32_t start) : state_(kernel_random::start_state(start)) {}

  float offset() { return kernel_random::draw(state_) - 0.5f; }
  float value() { return kernel_random::draw(state_); }

 private:
  std::uint32_t state_;
};

// What the feature points are made from.
struct feature_inputs {
  std::int32_t cx, cy;  // slots along x and y
  std::int32_t seed;
  float jitter_x, jitter_y, jitter_z;
  float ux, uy, uz;  // pixels per cell along x and y, height units per cell along z
  std::int32_t width, height;
  float mask_strength;
  const float* heights;
  const float* mask;              // null without a mask
  const std::int32_t* lattice_x;  // the lattice coordinate of each of the cx slots along x
  const std::int32_t* lattice_y;  // and of the cy along y
};

struct feature_cell {
  sycl::float3 point;  // in lattice units
  float weight;        // 0: empty
  float value;
};

// Where a cell's point reads the terrain: its pixel, and its height in the terrain's units.
template <typename PixelIndex>
struct terrain_probe {
  PixelIndex pixel;
  float level;
};

// A cell but for its weight: its point, its value and where it reads the terrain.
template <typename PixelIndex>
struct placed_cell {
  sycl::float3 point;
  float value;
  terrain_probe<PixelIndex> probe;
};

// The cell at lattice coordinates (x, y, z) without its weight; column is the column_hash of x and y. PixelIndex
// holds the index of any pixel of the image.
template <typename Draws, typename PixelIndex>
[[gnu::always_inline]] inline placed_cell<PixelIndex> place_cell(std::int32_t x, std::int32_t y, std::int32_t z,
                                                                 std::uint32_t column, const feature_inputs& in) {
  Draws draws(hash_step(column, z) + static_cast<std::uint32_t>(in.seed));
  const float offset_x = draws.offset();
  const float offset_y = draws.offset();
  const float offset_z = draws.offset();
  const sycl::float3 point(std::fma(offset_x, in.jitter_x, static_cast<float>(x) + 0.5f),
                           std::fma(offset_y, in.jitter_y, static_cast<float>(y) + 0.5f),
                           std::fma(offset_z, in.jitter_z, static_cast<float>(z) + 0.5f));
  // Points outside the image read its nearest edge pixel.
  const std::uint32_t pixel_column = kernels::slot_axis(static_cast<std::uint32_t>(in.width))(point.x() * in.ux);
  const std::uint32_t pixel_row = kernels::slot_axis(static_cast<std::uint32_t>(in.height))(point.y() * in.uy);
  const PixelIndex pixel = PixelIndex{pixel_row} * static_cast<PixelIndex>(in.width) + pixel_column;
  return {point, draws.value(), {pixel, point.z() * in.uz}};
}

// The weight of a cell whose point reads the terrain there: filled below the terrain.
template <typename PixelIndex>
[[gnu::always_inline]] inline float weight_at(const terrain_probe<PixelIndex>& probe, const feature_inputs& in) {
  const float gap = in.mask != nullptr ? in.mask[probe.pixel] * in.mask_strength : in.mask_strength;
  return probe.level < in.heights[probe.pixel] ? 1.0f - gap : 0.0f;
}

// The cell at lattice coordinates (x, y, z), weight included.
template <typename Draws>
feature_cell feature_cell_of(std::int32_t x, std::int32_t y, std::int32_t z, const feature_inputs& in) {
  const placed_cell<std::size_t> cell = place_cell<Draws, std::size_t>(x, y, z, column_hash(x, y), in);
  return {cell.point, weight_at(cell.probe, in), cell.value};
}

// The cx cells of the row of slot yi at each level slot zi in [z_first, z_end). In runs of cells along x, whose column
// hashes serve every row: one vector loop places the points, another reads the terrain at them, so that the
// scattered reads of the second leave the arithmetic of the first all in vector registers. A cell is one long chain
// of dependent steps (hash, draws, lookup), so the first loop works on four vectors at a time to keep the pipelines
// full. A run is made in buffers that stay in the caches and then streamed to the arrays, which are far larger than
// the caches.
template <typename Draws, typename PixelIndex>
[[gnu::always_inline]] inline void feature_cells(std::int32_t yi, std::int32_t z_first, std::int32_t z_end,
                                                 const feature_inputs& in, sycl::float3* __restrict points,
                                                 float* __restrict weights, float* __restrict values) {
  constexpr std::int32_t run = 512;
  std::uint32_t columns[run];
  sycl::float3 run_points[run];
  float run_weights[run], run_values[run], levels[run];
  PixelIndex pixels[run];
  const std::int32_t y = in.lattice_y[yi];
  for (std::int32_t start = 0; start < in.cx; start += run) {
    const std::int32_t count = std::min(run, in.cx - start);
    const std::int32_t* x = in.lattice_x + start;
    SIMD_VECTORISED_LOOP
    for (std::int32_t k = 0; k < count; ++k) columns[k] = column_hash(x[k], y);
    for (std::int32_t zi = z_first; zi < z_end; ++zi) {
      SIMD_VECTORISE(vectorize(enable) interleave_count(4))
      for (std::int32_t k = 0; k < count; ++k) {
        const placed_cell<PixelIndex> cell = place_cell<Draws, PixelIndex>(x[k], y, zi - 2, columns[k], in);
        run_points[k] = cell.point;
        run_values[k] = cell.value;
        pixels[k] = cell.probe.pixel;
        levels[k] = cell.probe.level;
      }
      SIMD_VECTORISED_LOOP
      for (std::int32_t k = 0; k < count; ++k)
        run_weights[k] = weight_at(terrain_probe<PixelIndex>{pixels[k], levels[k]}, in);
      const std::size_t at =
          (static_cast<std::size_t>(zi) * static_cast<std::size_t>(in.cy) + static_cast<std::size_t>(yi)) *
              static_cast<std::size_t>(in.cx) +
          static_cast<std::size_t>(start);
      const auto cells = static_cast<std::size_t>(count);
      kernels::stream_copy(points + at, run_points, cells);
      kernels::stream_copy(weights + at, run_weights, cells);
      kernels::stream_copy(values + at, run_values, cells);
    }
  }
}

// The cells of the row of slot yi at each level slot zi in [z_first, z_end), all cx of each. The cell arrays overlap
// nothing else. The loops come in one copy for each way of reading the terrain, so that none tests for the mask per
// cell and pixel indices take 32-bit arithmetic where the image allows it.
template <typename Draws>
inline void feature_rows(std::int32_t yi, std::int32_t z_first, std::int32_t z_end, const feature_inputs& row_inputs,
                         sycl::float3* __restrict points, float* __restrict weights, float* __restrict values) {
  feature_inputs in = row_inputs;  // a copy that no store can reach
  const auto rows = [&](auto pixel_index) {
    using PixelIndex = decltype(pixel_index);
    if (in.mask != nullptr) return feature_cells<Draws, PixelIndex>(yi, z_first, z_end, in, points, weights, values);
    in.mask = nullptr;  // known here, so this copy of the loops leaves the mask out
    feature_cells<Draws, PixelIndex>(yi, z_first, z_end, in, points, weights, values);
  };
  const std::uint64_t pixels = static_cast<std::uint64_t>(in.width) * static_cast<std::uint64_t>(in.height);
  if (pixels <= std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1)
    rows(std::uint32_t{});
  else
    rows(std::size_t{});
}

}  // namespace cellular3d
