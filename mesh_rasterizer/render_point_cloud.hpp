// The run of MeshRasterizer_RenderPointCloud inside the export frame: the points moved off the border ring and
// triangulated, the triangles on the device, and the render, with each triangle's attribute triple picked from
// the attribute grids and painted back into them when all three are given.
#pragma once

#include <sycl/sycl.hpp>

#include "mesh_rasterizer.hpp"
#include "parameters.hpp"

namespace mesh_rasterizer {

// The caller's three attribute grids; all or none are used.
struct attribute_outputs {
  float* a;
  float* b;
  float* c;

  bool given() const { return a != nullptr && b != nullptr && c != nullptr; }
};

// A cloud's points, moved off the border ring, and their Delaunay triangles: device arrays of the queue.
struct triangulated_cloud {
  MeshRasterizer::vertex_array vertices;
  MeshRasterizer::triangle_array triangles;
};

// Triangulates the params.point_count points (x, y, z floats); failures propagate as render_point_cloud's do.
triangulated_cloud triangulate_cloud(sycl::queue& queue, const float* points, const Parameters& params);

// Draws the cloud's triangles as render_point_cloud does.
void rasterize_cloud(sycl::queue& queue, triangulated_cloud& cloud, float* heights, float* triangle_ids,
                     const attribute_outputs& attributes, const Parameters& params, const Callbacks& callbacks);

// Renders the params.point_count points (x, y, z floats) over heights and triangle_ids, and over the attribute
// grids when all three are given. The arguments are checked (point_cloud_refusal); failures propagate as
// exceptions: a cloud that admits no triangulation throws not_triangulation, a negative point count fails its
// allocation.
void render_point_cloud(sycl::queue& queue, const float* points, float* heights, float* triangle_ids,
                        const attribute_outputs& attributes, const Parameters& params, const Callbacks& callbacks);

}  // namespace mesh_rasterizer
