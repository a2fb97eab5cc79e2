// Every lattice cell's feature point, weight and value: the point jittered inside the cell by draws from the cell's
// hash, filled when it lies below the terrain, and a random value that becomes the id of the pixels it covers.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"
#include "stencils/neighbourhood.hpp"

namespace cellular3d {

// FNV-1a over the cell's coordinates taken as whole 32-bit words, in the order x, y, z.
inline std::uint32_t cell_hash(std::int32_t x, std::int32_t y, std::int32_t z) {
  constexpr std::uint32_t offset_basis = 0x811C9DC5u, prime = 16777619u;
  std::uint32_t h = offset_basis;
  h = (h ^ static_cast<std::uint32_t>(x)) * prime;
  h = (h ^ static_cast<std::uint32_t>(y)) * prime;
  h = (h ^ static_cast<std::uint32_t>(z)) * prime;
  return h;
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
  std::int32_t cx, cy;  // cells along x and y
  std::int32_t seed;
  float jitter_x, jitter_y, jitter_z;
  float ux, uy, uz;  // pixels per cell along x and y, height units per cell along z
  std::int32_t width, height;
  float mask_strength;
  const float* heights;
  const float* mask;  // null without a mask
};

struct feature_cell {
  sycl::float3 point;  // in lattice units
  float weight;        // 0: empty
  float value;
};

// The cell at array coordinates (xi, yi, zi) (lattice coordinates plus 2), whose index is (zi x cy + yi) x cx + xi.
template <typename Draws>
[[gnu::always_inline]] inline feature_cell feature_cell_of(std::int32_t xi, std::int32_t yi, std::int32_t zi,
                                                           const feature_inputs& in) {
  const std::int32_t x = xi - 2, y = yi - 2, z = zi - 2;
  Draws draws(cell_hash(x, y, z) + static_cast<std::uint32_t>(in.seed));
  const float offset_x = draws.offset();
  const float offset_y = draws.offset();
  const float offset_z = draws.offset();
  const sycl::float3 point(std::fma(offset_x, in.jitter_x, static_cast<float>(x) + 0.5f),
                           std::fma(offset_y, in.jitter_y, static_cast<float>(y) + 0.5f),
                           std::fma(offset_z, in.jitter_z, static_cast<float>(z) + 0.5f));
  // Points outside the image read its nearest edge pixel.
  const std::uint32_t column = kernels::saturating_index(point.x() * in.ux, static_cast<std::uint32_t>(in.width));
  const std::uint32_t pixel_row = kernels::saturating_index(point.y() * in.uy, static_cast<std::uint32_t>(in.height));
  const std::size_t p = std::size_t{pixel_row} * static_cast<std::size_t>(in.width) + column;
  const float gap = in.mask != nullptr ? in.mask[p] * in.mask_strength : in.mask_strength;
  const bool solid = point.z() * in.uz < in.heights[p];
  return {point, solid ? 1.0f - gap : 0.0f, draws.value()};
}

// The cells of lattice row (yi, zi), all cx of them, as one vector loop. The cell arrays overlap nothing else.
template <typename Draws>
inline void feature_row(std::int32_t yi, std::int32_t zi, const feature_inputs& row_inputs,
                        sycl::float3* __restrict points, float* __restrict weights, float* __restrict values) {
  const feature_inputs in = row_inputs;  // a copy that no store can reach
  const std::size_t first = (static_cast<std::size_t>(zi) * static_cast<std::size_t>(in.cy) +
                             static_cast<std::size_t>(yi)) * static_cast<std::size_t>(in.cx);
  STENCILS_VECTORISED_LOOP
  for (std::int32_t xi = 0; xi < in.cx; ++xi) {
    const feature_cell cell = feature_cell_of<Draws>(xi, yi, zi, in);
    points[first + static_cast<std::size_t>(xi)] = cell.point;
    weights[first + static_cast<std::size_t>(xi)] = cell.weight;
    values[first + static_cast<std::size_t>(xi)] = cell.value;
  }
}

}  // namespace cellular3d
