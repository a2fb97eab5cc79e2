// The plane tests of the point-cloud triangulation, in double precision and without exact arithmetic: the
// triangulation's choices (which diagonal co-circular points get) follow these very expressions.
#pragma once

#include <cmath>
#include <limits>

namespace mesh_rasterizer {

struct plane_point {
  double x;
  double y;
};

inline double squared_distance(const plane_point& p, const plane_point& q) {
  const double dx = p.x - q.x;
  const double dy = p.y - q.y;
  return dx * dx + dy * dy;
}

// p, q, r turn counter-clockwise (with y up); collinear points do not.
inline bool counterclockwise(const plane_point& p, const plane_point& q, const plane_point& r) {
  return (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y) < 0.0;
}

// The edges from a to b and c of a triangle (a, b, c), their squared lengths and their cross product.
struct circle_terms {
  double dx, dy, ex, ey, bl, cl, cr;

  circle_terms(const plane_point& a, const plane_point& b, const plane_point& c)
      : dx(b.x - a.x),
        dy(b.y - a.y),
        ex(c.x - a.x),
        ey(c.y - a.y),
        bl(dx * dx + dy * dy),
        cl(ex * ex + ey * ey),
        cr(dx * ey - dy * ex) {}

  // The circumcentre relative to a.
  plane_point centre_offset() const { return {(ey * bl - dy * cl) * 0.5 / cr, (dx * cl - ex * bl) * 0.5 / cr}; }
};

// The squared circumradius of (a, b, c); the largest double when b or c coincides with a or the three lie on
// one line.
inline double squared_circumradius(const plane_point& a, const plane_point& b, const plane_point& c) {
  const circle_terms terms(a, b, c);
  if (terms.bl <= 0.0 || terms.cl <= 0.0 || terms.cr == 0.0) return std::numeric_limits<double>::max();
  const plane_point o = terms.centre_offset();
  return o.x * o.x + o.y * o.y;
}

inline plane_point circumcentre(const plane_point& a, const plane_point& b, const plane_point& c) {
  const plane_point o = circle_terms(a, b, c).centre_offset();
  return {a.x + o.x, a.y + o.y};
}

// p lies strictly inside the circumcircle of the clockwise triangle (a, b, c); on the circle it does not.
inline bool in_circle(const plane_point& a, const plane_point& b, const plane_point& c, const plane_point& p) {
  const double dx = a.x - p.x;
  const double dy = a.y - p.y;
  const double ex = b.x - p.x;
  const double ey = b.y - p.y;
  const double fx = c.x - p.x;
  const double fy = c.y - p.y;
  const double ap = dx * dx + dy * dy;
  const double bp = ex * ex + ey * ey;
  const double cp = fx * fx + fy * fy;
  return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0.0;
}

// An absolute tolerance: only near the origin do distinct points count as the same.
inline bool nearly_equal(const plane_point& p, const plane_point& q) {
  constexpr double tolerance = 2.220446049250313e-16;
  return std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance;
}

}  // namespace mesh_rasterizer
