// The top surface of one pixel evaluated directly, step by step as the algorithm states it, in the precision of
// Real: every plane formed from the absolute pixel position, neighbours visited until the candidate fails. The
// tests' oracle (in double) and the benchmark's baseline (in float).
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "cellular3d/column_tops.hpp"
#include "cellular3d/top_surface.hpp"
#include "kernels/saturating_conversion.hpp"

namespace cellular3d {

struct direct_pixel {
  float height, id;
};

template <typename Real>
direct_pixel direct_top_surface(const surface_lattice& l, float cells_per_pixel_x, float cells_per_pixel_y,
                                std::int32_t i, std::int32_t j) {
  const float fx = cells_per_pixel_x * static_cast<float>(j), fy = cells_per_pixel_y * static_cast<float>(i);
  const std::int32_t px = kernels::saturating_int32(fx), py = kernels::saturating_int32(fy);
  const lattice_column column{px, py, px + 2, py + 2};  // in a lattice of every coordinate from -2
  const Real x = fx, y = fy;
  Real best = 0;
  float id = 0.0f;
  for (std::int32_t z = start_level(l, column); z > -2; --z) {
    const bool had_surface = best > 0;
    for (std::int32_t yc = py - 1; yc <= py + 1; ++yc)
      for (std::int32_t xc = px - 1; xc <= px + 1; ++xc) {
        const std::int64_t cell = l.index(column, xc, yc, z);
        if (!fills(l.weights[cell])) continue;
        const Real s = 1.0f - l.weights[cell];
        const sycl::float3 p = l.points[cell];
        Real lo = 0, hi = FLT_MAX;
        bool failed = false;
        for (std::int32_t dz = -1; dz <= 1 && !failed; ++dz)
          for (std::int32_t dy = -1; dy <= 1 && !failed; ++dy)
            for (std::int32_t dx = -1; dx <= 1 && !failed; ++dx) {
              if ((dx == 0 && dy == 0 && dz == 0) || std::abs(yc + dy - py) > 1) continue;
              const sycl::float3 q = l.points[l.index(column, xc + dx, yc + dy, z + dz)];
              const Real d[3] = {Real(q.x()) - Real(p.x()), Real(q.y()) - Real(p.y()), Real(q.z()) - Real(p.z())};
              const Real length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
              if (length == 0) continue;  // coinciding points set no plane
              const Real n[3] = {d[0] / length, d[1] / length, d[2] / length};
              const Real sum[3] = {Real(p.x()) + Real(q.x()), Real(p.y()) + Real(q.y()), Real(p.z()) + Real(q.z())};
              const Real t = n[0] * (x - sum[0] / 2 + s * n[0]) + n[1] * (y - sum[1] / 2 + s * n[1]);
              if (n[2] == 0) {  // a vertical plane: the whole line or none of it
                failed = t > 0;
                continue;
              }
              const Real h = (sum[2] / 2 - s * n[2] - t / n[2]) * Real(l.uz);
              if (n[2] > 0)
                hi = std::min(hi, h);
              else
                lo = std::max(lo, h);
              failed = lo > hi;
            }
        if (!failed && hi > best) {
          best = hi;
          id = l.values[cell];
        }
      }
    if (had_surface) break;
  }
  return {static_cast<float>(best), id};
}

}  // namespace cellular3d
