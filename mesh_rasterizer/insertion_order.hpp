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

// i before j: the first of the squared distance to the centre, x and y whose difference is not zero decides.
// Computes the distances at each comparison, so it holds nothing but the coordinates and the centre.
class insertion_order {
 public:
  insertion_order(const std::vector<double>& coordinates, const plane_point& centre)
      : coordinates_(coordinates), centre_(centre) {}

  bool operator()(point_index i, point_index j) const {
    const plane_point p = point_at(coordinates_, i);
    const plane_point q = point_at(coordinates_, j);
    double key = squared_distance(p, centre_) - squared_distance(q, centre_);
    if (key == 0.0) key = p.x - q.x;
    if (key == 0.0) key = p.y - q.y;
    return key < 0.0;
  }

 private:
  const std::vector<double>& coordinates_;
  plane_point centre_;
};

// Sorts the point indices ids into insertion order around centre. The sort is not stable: points with the same
// coordinates come out next to each other in no fixed order. Every point of ids must have finite coordinates,
// or the order is not a strict weak order.
void sort_for_insertion(std::vector<point_index>& ids, const std::vector<double>& coordinates,
                        const plane_point& centre);

}  // namespace mesh_rasterizer
