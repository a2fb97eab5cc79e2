// The planes that clip a filled cell: between its feature point and each neighbour's lies their bisector plane,
// moved the cell's gap towards its own point. Over the pixels of one lattice column such a plane meets each
// pixel's vertical line at a height that is affine in the pixel's position, so it is formed once per column and
// evaluated per pixel with two multiply-adds.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

namespace cellular3d {

// An affine function of a pixel's position (u, v) in lattice units from its column's origin (px, py).
struct affine_plane {
  float at_origin, du, dv;
};

inline float value_at(const affine_plane& p, float u, float v) {
  return std::fma(p.dv, v, std::fma(p.du, u, p.at_origin));
}

// How a plane bounds the cell over a pixel: from above or below at the plane's height, or, for a vertical plane,
// not in height but wholly: the cell is cut off where the plane's function is above 0.
enum class bound_kind { none, upper, lower, vertical };

struct clip_plane {
  affine_plane plane;
  bound_kind kind;
};

// The plane of the candidate point p with gap s (its side: n . (x - (p + q) / 2) <= -s, n the unit vector from p
// towards q) over the column with origin (origin_x, origin_y), heights in height units (uz per lattice unit).
// Points that coincide give no plane. Formed in double precision, relative to the column's origin, so that the
// floats keep the accuracy of the pixels' positions within the column.
inline clip_plane clip_plane_of(const sycl::float3& p, const sycl::float3& q, float s, std::int32_t origin_x,
                                std::int32_t origin_y, float uz) {
  const double dx = static_cast<double>(q.x()) - p.x(), dy = static_cast<double>(q.y()) - p.y(),
               dz = static_cast<double>(q.z()) - p.z();
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length == 0.0) return {{}, bound_kind::none};
  const double nx = dx / length, ny = dy / length, nz = dz / length, gap = s;
  // (p + q) / 2 relative to the origin; t(u, v) = n.x u + n.y v + t0 is n's horizontal part of the plane's equation.
  const double mid_x = ((static_cast<double>(p.x()) - origin_x) + (static_cast<double>(q.x()) - origin_x)) / 2.0;
  const double mid_y = ((static_cast<double>(p.y()) - origin_y) + (static_cast<double>(q.y()) - origin_y)) / 2.0;
  const double t0 = nx * (gap * nx - mid_x) + ny * (gap * ny - mid_y);
  if (nz == 0.0)
    return {{static_cast<float>(t0), static_cast<float>(nx), static_cast<float>(ny)}, bound_kind::vertical};
  const double mid_z = (static_cast<double>(p.z()) + q.z()) / 2.0;
  const double scale = static_cast<double>(uz);
  return {{static_cast<float>((mid_z - gap * nz - t0 / nz) * scale), static_cast<float>(-nx / nz * scale),
           static_cast<float>(-ny / nz * scale)},
          nz > 0.0 ? bound_kind::upper : bound_kind::lower};
}

}  // namespace cellular3d
