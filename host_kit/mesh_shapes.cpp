/*
 * Builds triangle meshes in host memory for the renders: spheres, boxes, a torus, terrain grids
 * and a normal-map mesh, plus a random point cloud over a terrain. host_mesh stores every vertex,
 * normal and triangle as four 32-bit values with a zero fourth, so element i starts at index 4 *
 * i, and record() wraps those arrays as a MeshData. The sphere and box builders add vertices and
 * normals first, then index them through add_inward_triangle, which reads the positions back to
 * pick each triangle's winding. The torus and terrain builders wind triangles by index order alone
 * and add no normals. normal_map_mesh rebuilds terrain_mesh's output, and sphere_and_box_mesh
 * merges a sphere and a box by offsetting the box's indices.
 */
#include "mesh_shapes.hpp"

#include <cmath>
#include <numbers>
#include <random>

// Pads each vertex with a zero fourth value so that vertex i starts at index 4 * i; add_normal and
// add_triangle keep the same four-value layout.
void host_mesh::add_vertex(float x, float y, float z) { vertices.insert(vertices.end(), {x, y, z, 0.0f}); }

void host_mesh::add_normal(float x, float y, float z) { normals.insert(normals.end(), {x, y, z, 0.0f}); }

void host_mesh::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  triangles.insert(triangles.end(), {a, b, c, 0u});
}

// An empty array is passed as nullptr rather than as the data() of an empty vector, so a mesh
// without normals, such as the torus or terrain, hands over a null normal pointer.
MeshData host_mesh::record() const {
  return {vertices.empty() ? nullptr : vertices.data(),   vertex_count(),   0,
          triangles.empty() ? nullptr : triangles.data(), triangle_count(), 0,
          normals.empty() ? nullptr : normals.data()};
}

namespace {

// Adds the triangle a, b, c wound so that ((b - a) x (c - a)) points against outward: a face looking up then
// has a cross product whose z is not positive, as the renders draw.
void add_inward_triangle(host_mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c, const point3& outward) {
  // Reads vertex i back from the padded array, so a, b and c must already have been added with
  // add_vertex.
  const auto at = [&](std::uint32_t i) {
    return point3{mesh.vertices[4 * i], mesh.vertices[4 * i + 1], mesh.vertices[4 * i + 2]};
  };
  const point3 p = at(a), q = at(b), r = at(c);
  const point3 u{q.x - p.x, q.y - p.y, q.z - p.z}, v{r.x - p.x, r.y - p.y, r.z - p.z};
  const point3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  // A positive dot product means the triangle as given faces outward, so the last two corners are
  // swapped; a zero-area triangle has a zero cross product and is kept in the order given.
  if (cross.x * outward.x + cross.y * outward.y + cross.z * outward.z > 0.0f)
    mesh.add_triangle(a, c, b);
  else
    mesh.add_triangle(a, b, c);
}

}  // namespace

host_mesh sphere_mesh(point3 centre, float radius, std::uint32_t rings, std::uint32_t segments) {
  host_mesh mesh;
  // Makes rings + 1 rows of segments vertices, from polar angle 0 at the +z pole to pi at the -z
  // pole; every vertex of the first and last rows lands on the pole point, so each quad touching a
  // pole yields one zero-area triangle.
  for (std::uint32_t i = 0; i <= rings; ++i)
    for (std::uint32_t j = 0; j < segments; ++j) {
      // The unit direction (nx, ny, nz) is both the vertex's offset over radius and its normal; i
      // = rings / 2 gives polar angle pi / 2, the equator, where nz is 0.
      const double polar = std::numbers::pi * i / rings, around = 2 * std::numbers::pi * j / segments;
      const auto nx = static_cast<float>(std::sin(polar) * std::cos(around));
      const auto ny = static_cast<float>(std::sin(polar) * std::sin(around));
      const auto nz = static_cast<float>(std::cos(polar));
      mesh.add_vertex(centre.x + radius * nx, centre.y + radius * ny, centre.z + radius * nz);
      mesh.add_normal(nx, ny, nz);
    }
  // j % segments wraps the last column back to column 0 and closes the seam: with segments = 4,
  // at(1, 4) is 4, the first vertex of row 1.
  const auto at = [&](std::uint32_t i, std::uint32_t j) { return i * segments + j % segments; };
  for (std::uint32_t i = 0; i < rings; ++i)
    for (std::uint32_t j = 0; j < segments; ++j) {
      const std::uint32_t quad[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      // The triangle's centroid minus the sphere's centre points away from the sphere, which gives
      // the outward direction for the winding test.
      const auto outward = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const float* v = mesh.vertices.data();
        return point3{(v[4 * a] + v[4 * b] + v[4 * c]) / 3 - centre.x,
                      (v[4 * a + 1] + v[4 * b + 1] + v[4 * c + 1]) / 3 - centre.y,
                      (v[4 * a + 2] + v[4 * b + 2] + v[4 * c + 2]) / 3 - centre.z};
      };
      add_inward_triangle(mesh, quad[0], quad[1], quad[2], outward(quad[0], quad[1], quad[2]));
      add_inward_triangle(mesh, quad[0], quad[2], quad[3], outward(quad[0], quad[2], quad[3]));
    }
  return mesh;
}

host_mesh box_mesh(point3 centre, point3 half_sides, std::uint32_t steps) {
  host_mesh mesh;
  const float c[3] = {centre.x, centre.y, centre.z}, h[3] = {half_sides.x, half_sides.y, half_sides.z};
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {-1.0f, 1.0f}) {
      // u and v are the other two axes in cyclic order, so for the x faces (axis 0) u is y and v
      // is z.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      float normal[3] = {0, 0, 0};
      normal[axis] = side;
      // Each face gets its own block of (steps + 1)^2 vertices from here, so edges and corners
      // repeat with each face's own normal.
      const auto first = mesh.vertex_count();
      for (std::uint32_t i = 0; i <= steps; ++i)
        for (std::uint32_t j = 0; j <= steps; ++j) {
          float p[3];
          p[axis] = c[axis] + side * h[axis];
          // i / steps runs from 0 to 1 and maps to -1..1, so samples reach both edges of the face:
          // steps = 2 gives offsets -h, 0 and +h.
          p[u] = c[u] + h[u] * (2.0f * static_cast<float>(i) / static_cast<float>(steps) - 1.0f);
          p[v] = c[v] + h[v] * (2.0f * static_cast<float>(j) / static_cast<float>(steps) - 1.0f);
          mesh.add_vertex(p[0], p[1], p[2]);
          mesh.add_normal(normal[0], normal[1], normal[2]);
        }
      const point3 outward{normal[0], normal[1], normal[2]};
      // Rows of steps + 1 vertices within this face, offset by the face's first vertex.
      const auto at = [&](std::uint32_t i, std::uint32_t j) { return first + i * (steps + 1) + j; };
      for (std::uint32_t i = 0; i < steps; ++i)
        for (std::uint32_t j = 0; j < steps; ++j) {
          add_inward_triangle(mesh, at(i, j), at(i + 1, j), at(i + 1, j + 1), outward);
          add_inward_triangle(mesh, at(i, j), at(i + 1, j + 1), at(i, j + 1), outward);
        }
    }
  return mesh;
}

host_mesh torus_mesh(std::uint32_t rings, std::uint32_t segments) {
  host_mesh mesh;
  // rings x segments vertices with no repeated seam row; u turns around the z axis and v around
  // the tube.
  for (std::uint32_t i = 0; i < rings; ++i)
    for (std::uint32_t j = 0; j < segments; ++j) {
      const double u = 2 * std::numbers::pi * i / rings, v = 2 * std::numbers::pi * j / segments;
      mesh.add_vertex(static_cast<float>((3 + std::cos(v)) * std::cos(u)),
                      static_cast<float>((3 + std::cos(v)) * std::sin(u)), static_cast<float>(std::sin(v)));
    }
  // Both indices wrap, so the last ring and the last segment join the first ones; the winding
  // follows index order with no normals.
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
  // Takes every step-th column and then the last one; the loop stops before width - 1, so the last
  // is never added twice: width 10 with step 4 gives 0, 4, 8, 9, and width 9 gives 0, 4, 8.
  for (std::size_t x = 0; x + 1 < terrain.width; x += step) xs.push_back(x);
  xs.push_back(terrain.width - 1);
  for (std::size_t y = 0; y + 1 < terrain.height; y += step) ys.push_back(y);
  ys.push_back(terrain.height - 1);
  host_mesh mesh;
  const float z_scale = static_cast<float>(terrain.width);
  for (const std::size_t y : ys)
    for (const std::size_t x : xs)
      mesh.add_vertex(static_cast<float>(x), static_cast<float>(y), terrain.at(x, y) * z_scale);
  // Sample (i, j) is column i of row j, with xs.size() samples per row.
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
    // Divides by the last column and row so x and y reach 1 at the far edges; a single column or
    // row gives 0 instead of dividing by zero.
    const float x = last_column > 0.0f ? p[0] / last_column : 0.0f, y = last_row > 0.0f ? p[1] / last_row : 0.0f;
    // Example: x = 0.5, lift_left 0 and lift_right 0.2 give a lift of 0.1, in height units.
    const float lift = lift_left + (lift_right - lift_left) * x;
    // Dividing by z_unit undoes terrain_mesh's scaling by the width, bringing z back to height
    // units before the lift and height_ratio apply.
    mesh.add_vertex(x, y, (p[2] / z_unit + lift) * height_ratio);
  }
  for (std::uint32_t t = 0; t < in_cells.triangle_count(); ++t) {
    const std::uint32_t* corner = &in_cells.triangles[4 * t];
    // Swaps the second and third corners, reversing each triangle's winding relative to
    // terrain_mesh.
    mesh.add_triangle(corner[0], corner[2], corner[1]);
  }
  return mesh;
}

host_mesh sphere_and_box_mesh() {
  host_mesh shapes = sphere_mesh({0.3f, 0.5f, 0.55f}, 0.18f, 64, 96);
  const host_mesh box = box_mesh({0.72f, 0.5f, 0.5f}, {0.12f, 0.16f, 0.12f}, 48);
  // The sphere's vertex count before the box is appended; every box index is raised by it.
  const std::uint32_t first_box_vertex = shapes.vertex_count();
  shapes.vertices.insert(shapes.vertices.end(), box.vertices.begin(), box.vertices.end());
  // Both meshes carry one normal per vertex, so the normals stay aligned with the merged vertices.
  shapes.normals.insert(shapes.normals.end(), box.normals.begin(), box.normals.end());
  // Steps four values per triangle, skipping the padding, and add_triangle writes fresh padding.
  for (std::size_t t = 0; t < box.triangles.size(); t += 4)
    shapes.add_triangle(box.triangles[t] + first_box_vertex, box.triangles[t + 1] + first_box_vertex,
                        box.triangles[t + 2] + first_box_vertex);
  return shapes;
}

std::vector<float> sampled_point_cloud(const float_grid& terrain, std::size_t count, unsigned seed) {
  // A fixed seed gives the same engine sequence, so the draws repeat.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0.0f, static_cast<float>(terrain.width)),
      y(0.0f, static_cast<float>(terrain.height));
  std::vector<float> points;
  for (std::size_t k = 0; k < count; ++k) {
    const float px = x(random), py = y(random);
    // Truncating the position picks the cell whose height is used; points are three floats each,
    // without host_mesh's padding.
    points.insert(points.end(), {px, py, terrain.at(static_cast<std::size_t>(px), static_cast<std::size_t>(py))});
  }
  return points;
}
