// The ray passes' sweep as first written, for the tests' references: one work item per ray in work-groups of 16,
// each ray walked alone in 16.16 fixed point from its unwrapped start, wrapping round the grid's edges.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace lighting {

// Line `line` of a direction with a horizontal part over a side x side grid.
struct reference_ray {
  float run;  // the larger of |dx| and |dy|: the ray steps one cell along that axis
  std::int32_t step_x, step_y;
  std::int32_t x, y;  // the start, on the side of the grid the ray sweeps from, not yet wrapped
};

inline reference_ray reference_ray_of(const sycl::float3& dir, const sycl::float2& off, std::int32_t side,
                                      std::int32_t line) {
  const bool x_major = sycl::fabs(dir.x()) > sycl::fabs(dir.y());
  const float a = x_major ? sycl::fabs(dir.x()) : sycl::fabs(dir.y());
  const auto sx = static_cast<std::int32_t>(-dir.x() / a * 65536.0f);
  const auto sy = static_cast<std::int32_t>(-dir.y() / a * 65536.0f);
  const auto ox = static_cast<std::int32_t>(off.x() * 65536.0f);
  const auto oy = static_cast<std::int32_t>(off.y() * 65536.0f);
  const std::int32_t w = side << 16;
  return {a, sx, sy, x_major ? (sx > 0 ? ox : w + ox - 65536) : (line << 16) + ox,
          x_major ? (line << 16) + oy : (sy > 0 ? oy : w + oy - 65536)};
}

// Walks the ray side steps: restart(x, y) at its start and wherever it wraps, then visit(x, y) at every step.
template <typename Restart, typename Visit>
void walk_reference_ray(const reference_ray& ray, std::int32_t side, const Restart& restart, const Visit& visit) {
  const std::int32_t w = side << 16;
  std::int32_t x = ray.x, y = ray.y;
  restart(x, y);
  for (std::int32_t n = 0; n < side; ++n) {
    bool wrapped = false;
    if (y < 0)
      y += w, wrapped = true;
    else if (y >= w)
      y -= w, wrapped = true;
    if (x < 0)
      x += w, wrapped = true;
    else if (x >= w)
      x -= w, wrapped = true;
    if (wrapped) restart(x, y);
    visit(x, y);
    x += ray.step_x;
    y += ray.step_y;
  }
}

// Runs ray(d, line) for lines 0 to side - 1 of directions 0 to count - 1: one work item per ray in work-groups of
// 16, the global size rounded up to a multiple of 16.
template <typename Ray>
void parallel_for_rays(sycl::handler& cgh, std::int32_t count, std::int32_t side, const Ray& ray) {
  const std::uint32_t rays = std::uint32_t(count) * std::uint32_t(side);
  const sycl::nd_range<1> lines(sycl::range<1>((rays + 15) & ~15u), sycl::range<1>(16));
  cgh.parallel_for(lines, [=](sycl::nd_item<1> item) {
    const auto g = static_cast<std::uint32_t>(item.get_global_linear_id());
    if (g < rays) ray(std::int32_t(g / side), std::int32_t(g % side));
  });
}

}  // namespace lighting
