// Mesh rendering as a host uses it: triangle meshes drawn over a terrain, with the id of the triangle that won
// each cell, and a point cloud sampled from the terrain rendered back, with and without colours.
#pragma once

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The heights and triangle ids of one render over the terrain.
struct mesh_render {
  float_grid heights;
  float_grid ids;
};

// A rotated torus over the terrain, directly and supersampled, and a coarse mesh of the terrain itself.
struct mesh_renders {
  mesh_render torus;
  mesh_render torus_supersampled;
  mesh_render coarse_terrain;
};

// The renders of MeshRasterizer_RenderMesh over the square terrain; throws std::runtime_error naming the status
// when a run fails.
mesh_renders rendered_meshes(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

// A point cloud sampled from the terrain, rendered back into a flat grid: its surface and ids, the colour grids the
// triangles pick from, and those grids after the render painted each triangle with its pick.
struct point_cloud_renders {
  mesh_render surface;
  colour_grids colours;
  colour_grids painted;
};

// The renders of MeshRasterizer_RenderPointCloud of a cloud sampled from the terrain, without attributes and with
// colour grids made from the terrain; throws std::runtime_error naming the status when a run fails.
point_cloud_renders rendered_point_cloud(const library& terrain_library, PelorinQueue* queue,
                                         const float_grid& terrain);

// The terrain's tangent-space normal map against a coarse mesh of it: the three channels, and how far each cell's
// sample position lies from its centre.
struct normal_map {
  colour_grids channels;
  float_grid sample_offsets;
};

// MeshRasterizer_ComputeTangentSpaceNormals over the terrain; throws std::runtime_error naming the status when
// the run fails.
normal_map baked_normal_map(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain);

// A sphere and a box displaced by three noise maps and drawn over the terrain: moved along their normals, moved
// only horizontally, and moved along their normals with supersampling.
struct displaced_renders {
  float_grid along_normals;
  float_grid horizontal;
  float_grid supersampled;
};

// The renders of MeshRasterizer_RenderMeshWithTriplanarDisplacement over the square terrain; throws
// std::runtime_error naming the status when a run fails.
displaced_renders rendered_displaced_shapes(const library& terrain_library, PelorinQueue* queue,
                                            const float_grid& terrain);
