// The Delaunay triangulation of a point cloud's x and y, built on the host in double precision by sweeping a
// convex hull outwards from a seed triangle near the middle of the points.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "insertion_order.hpp"
#include "triangulation_geometry.hpp"

namespace mesh_rasterizer {

// Thrown when the usable points span no triangle: fewer than three distinct ones, or all on one line.
class not_triangulation : public std::runtime_error {
 public:
  not_triangulation() : std::runtime_error("not triangulation") {}
};

// Triangle t owns the half-edges 3t, 3t + 1 and 3t + 2; half-edge e runs from point triangle_indices[e] to the
// point of the next half-edge of its triangle. Every triangle turns clockwise (with y up). Points with a
// non-finite coordinate, near-duplicates of earlier points and points that see no hull edge join no triangle.
// The building works on positions, a copy of the points in insertion order (the seed's three first), so that
// the points and triangles it touches lie close in memory; the triangles take the caller's point indices at the
// end, the hull keeps positions.
class DelaunayTriangulation {
 public:
  using index = point_index;
  static constexpr index none = std::numeric_limits<index>::max();

  // Triangulates the points x0, y0, x1, y1, ... of coordinates, which must outlive the object. Throws
  // not_triangulation when no seed triangle exists.
  explicit DelaunayTriangulation(const std::vector<double>& coordinates);

  // Appends the triangle (i0, i1, i2) and links its half-edges to a, b and c (each may be none); returns its first
  // half-edge.
  index add_triangle(index i0, index i1, index i2, index a, index b, index c);
  // Makes a and b opposite half-edges; b may be none. Throws std::runtime_error for a half-edge past the end.
  void link(index a, index b);
  // Flips edges from half-edge a outwards until the triangles around it are Delaunay; returns the half-edge before
  // the last one examined.
  index legalize(index a);
  // Twice the signed area of the hull polygon.
  double hull_area() const;

  const std::vector<double>& coordinates;
  std::vector<index> triangle_indices;  // positions while building, the caller's point indices once built
  std::vector<index> opposite;          // per half-edge: the one running the other way, none on the hull
  std::vector<index> hull_before;       // per position on the hull ring: its predecessor
  std::vector<index> hull_after;        // its successor; a point taken off the hull is its own successor
  std::vector<index> hull_edge;         // per hull position: the half-edge on the hull edge that starts there
  index hull_entry = none;              // some position on the hull
  std::vector<index> edge_hash;         // hull positions by pseudo-angle around seed_center; none for an empty slot
  plane_point seed_center{};
  index edge_hash_size = 0;
  std::vector<index> flip_stack;  // pending half-edges of legalize, kept for its next call

 private:
  std::vector<plane_point> ordered_;  // the points by position
  std::vector<index> point_index_;    // the caller's index of each position

  plane_point point(index position) const { return ordered_[position]; }
  index hash_key(const plane_point& p) const;
  void set_opposite(index edge, index value);
  void insert(index i, const plane_point& p);
  void move_hull_edge(index from, index to);
};

}  // namespace mesh_rasterizer
