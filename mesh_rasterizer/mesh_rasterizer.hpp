// The mesh rasterizer's module object: the run's grids as device arrays, the borrowed vertex and triangle arrays
// in grid space, and the renders that draw the triangles into the grids.
#pragma once

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "frame/usm_ptr.hpp"
#include "parameters.hpp"

class MeshRasterizer : public ModuleBase {
 public:
  using vertex_array = usm_ptr<sycl::float3, 1>;
  using triangle_array = usm_ptr<sycl::uint3, 1>;

  // Over the caller's grids of params.height x params.width floats, used in place on a CPU device and written
  // back from a device copy elsewhere; ids may be null (no id grid). With triangle_index, an uninitialised grid of
  // triangle indices of the same size. The arrays and the record must outlive the object.
  MeshRasterizer(sycl::queue& queue, float* heights, float* ids, mesh_rasterizer::Parameters& params,
                 vertex_array& vertices, triangle_array& triangles, bool triangle_index, const Callbacks& callbacks);
  // Over grids the caller already holds, shared with it.
  MeshRasterizer(sycl::queue& queue, usm_ptr<float, 2>& heights, usm_ptr<float, 2>& ids,
                 mesh_rasterizer::Parameters& params, vertex_array& vertices, triangle_array& triangles,
                 bool triangle_index, const Callbacks& callbacks);
  MeshRasterizer(const MeshRasterizer&) = delete;
  MeshRasterizer& operator=(const MeshRasterizer&) = delete;

  // Draws every triangle whose integer box holds fewer than trunc(max_side)^2 cells into every grid cell whose
  // centre lies inside the triangle enlarged by 1.005 about its centroid. keep_maximum: a cell takes the highest
  // interpolated height when it is above the cell's own; with random_ids its id becomes r(t) of the triangle
  // whose height it took (the lowest index among equal heights). Without keep_maximum a cell takes the height and
  // r(t) of the lowest index covering it. Either way the grids are the same for any thread count. Instances:
  // <true, true, true, false> and <false, true, true, false> (both need an id grid) and
  // <true, false, true, false>. Returns when all its work has finished.
  template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
  void render(float max_side);

  // Draws every triangle, with no limit on its box, as render<false, true, true, false> does, and paints each
  // drawn cell of the grids a, b and c with the owning triangle's triple (x, y and z). a, b, c and triples
  // (one per triangle) are device memory of the queue; needs an id grid. Returns when all its work has finished.
  void render(float* a, float* b, float* c, sycl::float3* triples);

  // Draws every front-facing triangle ((P1 - P0) x (P2 - P0)).z <= 0 with finite corners into the cells of its box
  // whose centres lie inside the triangle enlarged by 1.005 about its centroid. <true, false, true, false> raises
  // a height cell to the interpolated height; <false, false, false, true> gives an index cell the lowest covering
  // triangle index. Other cells keep their contents. render3_cpu runs one work-item per triangle and shares the
  // rows of the few large ones among many (CPU devices), and waits for its work to finish; render3 runs one
  // work-group per triangle, as wide as the device's widest sub-group, sharing its cells (other devices), and
  // returns without waiting; render3_for_device picks by the queue's device.
  template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
  void render3_cpu();
  template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
  void render3();
  template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
  void render3_for_device();

  // Bakes the tangent-space normal map of the heights under the mesh into the caller's channel grids and sample
  // positions (each of the grid's size), given the per-vertex normals and tangents. The vertices are taken as
  // fractions of the grid in x and y and heights times height_ratio in z, and are left scaled into grid space:
  // once per object, which must have a triangle-index grid. Returns when the grids hold the results.
  void compute_tangent_space_normals(float* x_channel, float* y_channel, float* z_channel,
                                     sycl::float2* sample_positions, std::vector<sycl::float3>& normals,
                                     std::vector<sycl::float3>& tangents);

  // Fits the mesh's box into the record's grid in place: turned about the box centre, scaled, moved and, with
  // snap_bottom, brought down or up to offset_z. Returns when its kernels have finished.
  static void process_vertices(vertex_array& vertices, sycl::queue& queue, const mesh_rasterizer::Parameters& params);

  // Moves every vertex (x and y fractions of the grid, z in height units) along its normal by the blend of the
  // three maps (each of the XY map's size) and brings it into the record's grid space, in place:
  // horizontal_displacement's two forms as horizontal true and false. Returns without waiting.
  template <bool horizontal>
  static void process_vertices_with_displacement(vertex_array& vertices, vertex_array& normals,
                                                 usm_ptr<float, 2>& xy_map, usm_ptr<float, 2>& xz_map,
                                                 usm_ptr<float, 2>& yz_map, sycl::queue& queue,
                                                 const mesh_rasterizer::Parameters& params);

  sycl::queue& q;
  mesh_rasterizer::Parameters* params;
  sycl::range<2> grid_range;  // (height, width) of the record when the object was built
  // Released in the reverse order: the index grid, the ids, the heights.
  usm_ptr<float, 2> heights;
  usm_ptr<float, 2> ids;  // null data: no id grid
  vertex_array* vertices;
  triangle_array* triangles;
  usm_ptr<unsigned int, 2> triangle_index;  // range (0, 0) and null data unless asked for
};
