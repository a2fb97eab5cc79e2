// Point clouds for the triangulation's tests, and its triangles as a set that does not depend on their order.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "mesh_rasterizer/delaunay_triangulation.hpp"

namespace mesh_rasterizer {

// count points x0, y0, x1, y1, ... uniform in [0, side)^2.
inline std::vector<double> uniform_points(std::size_t count, double side, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coordinate(0.0, side);
  std::vector<double> points(2 * count);
  for (double& c : points) c = coordinate(random);
  return points;
}

// The points (x, y) of a side x side lattice of unit spacing: many four at a time on one circle.
inline std::vector<double> lattice_points(int side) {
  std::vector<double> points;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) points.insert(points.end(), {static_cast<double>(x), static_cast<double>(y)});
  return points;
}

using index_triple = std::array<std::uint64_t, 3>;

// Each triangle's point indices in ascending order.
inline std::set<index_triple> triangle_set(const std::vector<std::uint64_t>& triangle_indices) {
  std::set<index_triple> triangles;
  for (std::size_t e = 0; e < triangle_indices.size(); e += 3) {
    index_triple t{triangle_indices[e], triangle_indices[e + 1], triangle_indices[e + 2]};
    std::sort(t.begin(), t.end());
    triangles.insert(t);
  }
  return triangles;
}

inline std::size_t triangle_count(const DelaunayTriangulation& triangulation) {
  return triangulation.triangle_indices.size() / 3;
}

}  // namespace mesh_rasterizer
