// The order in which the point-cloud triangulation inserts its points: nearest the seed triangle's circumcentre
// first, then by x, then by y.
#pragma once

#include <cstdint>
#include <vector>

#include "triangulation_geometry.hpp"

namespace mesh_rasterizer {

using point_index = std::uint64_t;

// Point k of a list x0, y0, x1, y1, ...
inline plane_point point_at(const std::vector<double>& coordinates, point_index k) {
  return {coordinates[2 * k], coordinates[2 * k + 1]};
}

// A point with its sort keys: the squared distance to the centre, x and y.
struct insertion_point {
  double distance;
  plane_point p;
  point_index id;
};

// a before b: the first of the squared distance to the centre, x and y whose difference is not zero decides.
inline bool inserted_before(const insertion_point& a, const insertion_point& b) {
  double key = a.distance - b.distance;
  if (key == 0.0) key = a.p.x - b.p.x;
  if (key == 0.0) key = a.p.y - b.p.y;
  return key < 0.0;
}

// The points ids in insertion order around centre. The keys travel with the points, since reloading scattered
// coordinates at every comparison costs more than the sort itself. The sort is not stable: points with the same
// coordinates come out next to each other in no fixed order. Every point of ids must have finite coordinates, or
// the order is not a strict weak order.
std::vector<insertion_point> insertion_sequence(const std::vector<point_index>& ids,
                                                const std::vector<double>& coordinates, const plane_point& centre);

}  // namespace mesh_rasterizer
