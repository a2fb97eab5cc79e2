/*
 * Builds host_mesh geometry for the mesh demo. A vertex is four floats with a zero pad and a
 * triangle is four indices with a zero pad, and record() exposes both arrays as a MeshData.
 * torus_mesh and terrain_mesh lay out grids of quads, each split into two triangles.
 * normal_map_mesh rebuilds terrain_mesh's output in unit coordinates with the winding reversed.
 */
#include "mesh_shapes.hpp"

#include <cmath>
#include <numbers>

void host_mesh::add_vertex(float x, float y, float z) { vertices.insert(vertices.end(), {x, y, z, 0.0f}); }

void host_mesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  triangles.insert(triangles.end(), {a, b, c, 0u});
}

MeshData host_mesh::record() const {
  // Empty vectors give null pointers. The pointers become stale if the vectors grow after the
  // call, since an insert may reallocate.
  return {vertices.empty() ? nullptr : vertices.data(), vertex_count(), 0,
          triangles.empty() ? nullptr : triangles.data(), triangle_count(), 0, nullptr};
}

host_mesh torus_mesh(std::uint32_t rings, std::uint32_t segments) {
  host_mesh mesh;
  for (std::uint32_t i = 0; i < rings; ++i)
    for (std::uint32_t j = 0; j < segments; ++j) {
      // u is the angle around the axis and v the angle around the tube. With major radius 3 and
      // minor radius 1, x and y lie in [-4, 4] and z in [-1, 1].
      const double u = 2 * std::numbers::pi * i / rings, v = 2 * std::numbers::pi * j / segments;
      mesh.add_vertex(static_cast<float>((3 + std::cos(v)) * std::cos(u)),
                      static_cast<float>((3 + std::cos(v)) * std::sin(u)), static_cast<float>(std::sin(v)));
    }
  // The % makes the last ring and segment join the first: with 48 rings, at(48, j) equals at(0,
  // j).
  const auto at = [&](std::uint32_t i, std::uint32_t j) { return (i % rings) * segments + j % segments; };
  for (std::uint32_t i = 0; i < rings; ++i)
    for (std::uint32_t j = 0; j < segments; ++j) {
      mesh.add_triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      mesh.add_triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return mesh;
}

host_mesh terrain_mesh(const float_grid& terrain, std::size_t step) {
  std::vector<std::size_t> xs, ys;
  // Columns are taken every step cells and the last column is always included. Width 40 with step
  // 16 gives 0, 16, 32 and 39; width 1 gives only 0, and so no triangles.
  for (std::size_t x = 0; x + 1 < terrain.width; x += step) xs.push_back(x);
  xs.push_back(terrain.width - 1);
  for (std::size_t y = 0; y + 1 < terrain.height; y += step) ys.push_back(y);
  ys.push_back(terrain.height - 1);
  host_mesh mesh;
  // z is multiplied by the width; normal_map_mesh divides by the same width to undo it.
  const float z_scale = static_cast<float>(terrain.width);
  for (const std::size_t y : ys)
    for (const std::size_t x : xs)
      mesh.add_vertex(static_cast<float>(x), static_cast<float>(y), terrain.at(x, y) * z_scale);
  const auto at = [&](std::size_t i, std::size_t j) { return static_cast<std::uint32_t>(j * xs.size() + i); };
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      mesh.add_triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      mesh.add_triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  return mesh;
}

host_mesh normal_map_mesh(const float_grid& terrain, std::size_t step, float height_ratio, float lift_left,
                          float lift_right) {
  const host_mesh in_cells = terrain_mesh(terrain, step);
  const float last_column = static_cast<float>(terrain.width - 1), last_row = static_cast<float>(terrain.height - 1);
  const float z_unit = static_cast<float>(terrain.width);
  host_mesh mesh;
  for (std::uint32_t v = 0; v < in_cells.vertex_count(); ++v) {
    const float* p = &in_cells.vertices[4 * v];
    // x and y become fractions of the last column and row, in [0, 1]. A dimension of one cell maps
    // to 0.
    const float x = last_column > 0.0f ? p[0] / last_column : 0.0f, y = last_row > 0.0f ? p[1] / last_row : 0.0f;
    // The lift runs linearly from lift_left at x = 0 to lift_right at x = 1, and is added before
    // the scaling by height_ratio.
    const float lift = lift_left + (lift_right - lift_left) * x;
    mesh.add_vertex(x, y, (p[2] / z_unit + lift) * height_ratio);
  }
  for (std::uint32_t t = 0; t < in_cells.triangle_count(); ++t) {
    const std::uint32_t* corner = &in_cells.triangles[4 * t];
    // Swapping the second and third corners reverses each triangle's winding relative to
    // terrain_mesh.
    mesh.add_triangle(corner[0], corner[2], corner[1]);
  }
  return mesh;
}
