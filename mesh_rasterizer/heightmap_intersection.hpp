// Where a ray from a point of the mesh meets the heightfield: a march in unit steps of the ray parameter towards
// the surface, refined by halving the last step.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/edge_clamped_bilinear.hpp"

namespace mesh_rasterizer {

// Heights beyond which the surface z = scale x H(x - 0.5, y - 0.5) cannot lie anywhere: the grid's lowest and
// highest values widened by four times their span, as the reading extrapolates in the half cell before the first
// row and column (its weights there add up to less than 5 and more than -4), and by a little more for rounding.
// Bounds that are not numbers stop nothing.
struct surface_bounds {
  float low, high;

  static surface_bounds of(float lowest, float highest, float scale) {
    const float span = highest - lowest;
    const float slack = sycl::fmax(std::fabs(lowest), std::fabs(highest)) * 0x1p-10f;
    return {scale * (lowest - 4.0f * span - slack), scale * (highest + 4.0f * span + slack)};
  }
};

// The grid's surface height at (x, y): the edge-clamped reading at (x - 0.5, y - 0.5), as cell centres sit at
// half cells.
inline float surface_height(const float* heights, const sycl::int2& size, float scale, float x, float y) {
  return scale * kernels::edge_clamped_bilinear(heights, size.x(), size.y(), x - 0.5f, y - 0.5f);
}

inline sycl::float3 point_on_ray(const sycl::float3& o, const sycl::float3& e, float t) {
  return sycl::float3(o.x() + t * e.x(), o.y() + t * e.y(), o.z() + t * e.z());
}

// The ray parameter at which o + t e leaves [0, size - 1] along one axis; no limit for a zero component.
inline float axis_exit(float o, float e, std::int32_t size) {
  if (e == 0.0f) return INFINITY;
  return sycl::fmax(-o / e, (static_cast<float>(size - 1) - o) / e);
}

// The last step of the ray parameter that still grows by 1: 2^24.
inline constexpr float last_growing_step = 16777216.0f;

// The most unit steps a march takes between the surface's bounds: a ray that creeps along (a blended normal near
// zero) would otherwise sample up to 2^24 points for one cell, minutes for a grid. Enough for a ray a quarter
// cell a step to cross the grid, and for any normal of about unit length to cross a band of 4,096 cells.
inline float longest_march(const sycl::int2& size) {
  return sycl::fmax(4096.0f, 4.0f * (static_cast<float>(size.x()) + static_cast<float>(size.y())));
}

// The largest whole number k in [first, last] for which holds(k), given holds(first) and that holds, once false,
// stays false for larger numbers; by halving the interval.
template <typename Holds>
inline float last_step_where(float first, float last, const Holds& holds) {
  if (holds(last)) return last;
  while (last - first > 1.0f) {
    const float middle = std::floor((first + last) / 2.0f);
    if (holds(middle))
      first = middle;
    else
      last = middle;
  }
  return first;
}

// The point where the ray from o along d (along -d when o lies above the surface; a start on the surface counts
// as below) first crosses the surface z = scale x H, found in unit steps of the ray parameter and refined by 32
// halvings of the step that crossed; the point where the ray leaves the rectangle [0, W - 1] x [0, H - 1]
// (size (W, H)) when it leaves first, or when it can no longer meet the surface (past the bounds on its side, or
// once its parameter stops growing) or has taken longest_march steps: o there when it never leaves, or when it
// starts beyond the rectangle looking out. A zero or non-finite direction or start gives o.
inline sycl::float3 intersect_heightmap(const float* heights, const sycl::float3& o, const sycl::float3& d,
                                        const sycl::int2& size, float scale, const surface_bounds& bounds) {
  const bool finite = std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(d.x()) &&
                      std::isfinite(d.y()) && std::isfinite(d.z());
  if (!finite || (d.x() == 0.0f && d.y() == 0.0f && d.z() == 0.0f)) return o;
  const bool above = o.z() > surface_height(heights, size, scale, o.x(), o.y());
  const float side = above ? 1.0f : -1.0f;
  const sycl::float3 e = above ? sycl::float3(-d.x(), -d.y(), -d.z()) : d;
  // The centres of the last column and row lie half a cell beyond the rectangle: a ray from there that looks
  // further out has left already and ends at its start, not at the border point behind it, which for a ray nearly
  // along the border lies any number of cells away.
  const float t_max =
      sycl::fmax(sycl::fmin(axis_exit(o.x(), e.x(), size.x()), axis_exit(o.y(), e.y(), size.y())), 0.0f);
  // The bound on the starting side, which the ray has passed for good once it is beyond it and not turning back.
  const float bound = above ? bounds.high : bounds.low;
  const bool moving_away = side * e.z() >= 0.0f;
  const auto on_starting_side = [&](float t) {
    const sycl::float3 p = point_on_ray(o, e, t);
    return side * (p.z() - surface_height(heights, size, scale, p.x(), p.y())) > 0.0f;
  };
  const auto crossing = [&](float lo, float hi) {
    for (int halving = 0; halving < 32; ++halving) {
      const float m = (lo + hi) / 2.0f;
      if (on_starting_side(m))
        lo = m;
      else
        hi = m;
    }
    return point_on_ray(o, e, (lo + hi) / 2.0f);
  };
  // Steps whose answer is known beforehand are skipped: every result stays what the unit steps give.
  if (e.x() == 0.0f && e.y() == 0.0f) {
    // A vertical ray reads one surface height, so its side changes at most once: at the first step when it moves
    // away, else where halving the steps finds it.
    if (moving_away) return on_starting_side(1.0f) ? o : crossing(0.0f, 1.0f);
    const float k = last_step_where(0.0f, last_growing_step, [&](float t) { return t == 0.0f || on_starting_side(t); });
    return k < last_growing_step ? crossing(k, k + 1.0f) : o;
  }
  // The last step before the exit, while the march still runs.
  const float last_step = sycl::fmin(std::ceil(t_max) - 1.0f, last_growing_step);
  const auto beyond_bound = [&](float t) { return side * (o.z() + t * e.z() - bound) > 0.0f; };
  const float step_limit = longest_march(size);
  for (float t = 0.0f; !(t >= t_max);) {
    const float next = t + 1.0f;
    if (!(next > t) || next > step_limit) break;
    // Approaching from beyond the bound on its side, every step there stays on that side.
    if (!moving_away && beyond_bound(next) && next <= last_step) {
      t = last_step_where(next, last_step, beyond_bound);
      continue;
    }
    if (!on_starting_side(next)) return crossing(t, next);
    if (moving_away && beyond_bound(next)) break;
    t = next;
  }
  return std::isfinite(t_max) ? point_on_ray(o, e, t_max) : o;
}

}  // namespace mesh_rasterizer
