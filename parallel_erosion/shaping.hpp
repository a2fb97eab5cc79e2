// The shaping step's change of one cell from its clamped 3 x 3 neighbourhood: smoothing, a cut-back of steep
// slopes, and a floor at the drop-weighted mean drop to the lower neighbours.
#pragma once

#include <cstddef>

#include <sycl/sycl.hpp>

namespace parallel_erosion {

// The weight of a diagonal neighbour, and 1 / (4 + 4 x that weight).
inline constexpr float diagonal_weight = 0.7071f;
inline constexpr float neighbour_mean_factor = 0.1464472f;

// A neighbour lower than the cell by more than these many cell widths passes its flow mask on (a slope of
// about 19.68 degrees, over an edge or over a diagonal).
inline constexpr float mask_drop_edge = 0.35773504f;
inline constexpr float mask_drop_diagonal = 0.50591373f;

// The eight neighbours of (r, c) in a rows x columns grid, indices clamped to the grid: at the border a
// repeated row or column stands in for the missing one.
struct neighbourhood {
  std::size_t up, down, left, right;  // rows and columns

  neighbourhood(std::size_t r, std::size_t c, std::size_t rows, std::size_t columns)
      : up(sycl::max<std::size_t>(r, 1) - 1),
        down(sycl::min(r + 1, rows - 1)),
        left(sycl::max<std::size_t>(c, 1) - 1),
        right(sycl::min(c + 1, columns - 1)) {}
};

struct neighbour_heights {
  float centre;
  float up, down, left, right;
  float up_left, up_right, down_left, down_right;

  template <typename Grid>
  neighbour_heights(const Grid& h, std::size_t r, std::size_t c, const neighbourhood& n)
      : centre(h(r, c)),
        up(h(n.up, c)),
        down(h(n.down, c)),
        left(h(r, n.left)),
        right(h(r, n.right)),
        up_left(h(n.up, n.left)),
        up_right(h(n.up, n.right)),
        down_left(h(n.down, n.left)),
        down_right(h(n.down, n.right)) {}
};

// What the shaping step reads besides the neighbourhood.
struct shaping_constants {
  float cell_ratio;  // a cell's width in grid height units
  float sharpness;   // the shape factor
  float gain;        // the level's smoothing gain
};

// The unscaled change of the cell: raising is not bounded, lowering is at most the mean drop.
inline float shaping_change(const neighbour_heights& n, const shaping_constants& k) {
  const float h = n.centre;
  // Over the neighbours lower than the cell; the others add exact zeros, which keeps the loop free of branches.
  float drop_sum = 0.0f, weighted_drop_sum = 0.0f;
  for (const float neighbour : {n.up, n.down, n.left, n.right, n.up_left, n.up_right, n.down_left, n.down_right}) {
    const float drop = sycl::fmax(h - neighbour, 0.0f);
    drop_sum += drop / k.cell_ratio;
    weighted_drop_sum += drop / k.cell_ratio * drop;
  }
  const float mean_drop = drop_sum > 0.0f ? weighted_drop_sum / drop_sum : 0.0f;
  const float gx = ((n.up_right + 2.0f * n.right + n.down_right) - (n.up_left + 2.0f * n.left + n.down_left)) * 0.125f;
  const float gy = ((n.down_left + 2.0f * n.down + n.down_right) - (n.up_left + 2.0f * n.up + n.up_right)) * 0.125f;
  const float gradient = sycl::sqrt(gx * gx + gy * gy);
  const float laplacian =
      h - neighbour_mean_factor * ((n.up + n.down + n.left + n.right) +
                                   diagonal_weight * (n.up_left + n.up_right + n.down_left + n.down_right));
  const float s2 = k.sharpness * k.sharpness;
  const float slope = k.sharpness * ((1.0f - 0.9f * s2) * gradient + 0.9f * s2 * mean_drop);
  const float change = k.gain * laplacian * (0.02f * k.sharpness - 0.02f) -
                       30.0f * sycl::fmax(slope - k.cell_ratio, 0.0f) -
                       0.7f * sycl::fmax(slope - 0.3f * k.cell_ratio, 0.0f);
  return sycl::fmax(change, -mean_drop);
}

// The flow mask the cell takes on: its own, raised to that of every neighbour it stands above steeply.
template <typename Grid>
float spread_mask(const Grid& mask, const neighbour_heights& n, std::size_t r, std::size_t c,
                  const neighbourhood& at, float cell_ratio) {
  const float edge = n.centre - mask_drop_edge * cell_ratio;
  const float diagonal = n.centre - mask_drop_diagonal * cell_ratio;
  float m = mask(r, c);
  const auto take = [&](float neighbour, float threshold, std::size_t row, std::size_t column) {
    if (neighbour < threshold) m = sycl::fmax(m, mask(row, column));
  };
  take(n.up, edge, at.up, c);
  take(n.down, edge, at.down, c);
  take(n.left, edge, r, at.left);
  take(n.right, edge, r, at.right);
  take(n.up_left, diagonal, at.up, at.left);
  take(n.up_right, diagonal, at.up, at.right);
  take(n.down_left, diagonal, at.down, at.left);
  take(n.down_right, diagonal, at.down, at.right);
  return m;
}

}  // namespace parallel_erosion
