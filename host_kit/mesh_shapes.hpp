// Triangle meshes as a host hands them to the mesh renders: a torus, and a coarse mesh laid over a terrain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "float_grid.hpp"
#include "pelorin_terrain.h"

// A point or extent in three coordinates.
struct point3 {
  float x, y, z;
};

// Vertices and triangles of four 32-bit values each, the fourth unused, as MeshData points to them.
struct host_mesh {
  std::vector<float> vertices;
  std::vector<std::uint32_t> triangles;
  std::vector<float> normals;  // empty, or one per vertex

  void add_vertex(float x, float y, float z);
  void add_normal(float x, float y, float z);
  void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  std::uint32_t vertex_count() const { return static_cast<std::uint32_t>(vertices.size() / 4); }
  std::uint32_t triangle_count() const { return static_cast<std::uint32_t>(triangles.size() / 4); }
  // The record over the arrays, valid while the mesh lives unchanged.
  MeshData record() const;
};

// Closed shapes with outward unit normals, as the displaced render takes them: x, y and z in fractions of the
// grid's width, every triangle wound so that the faces looking up cover cells.
// A sphere of rings x segments quads about the centre.
host_mesh sphere_mesh(point3 centre, float radius, std::uint32_t rings, std::uint32_t segments);
// An axis-aligned box of the given half sides, each face split into steps x steps quads with the face's normal.
host_mesh box_mesh(point3 centre, point3 half_sides, std::uint32_t steps);

// A sphere and a box side by side, half sunk into a terrain of heights in [0, 1] that a height unit spans the
// width of: the shapes the example host displaces.
host_mesh sphere_and_box_mesh();

// A ring of radius 3 around the z axis whose tube has radius 1: rings x segments quads of two triangles.
host_mesh torus_mesh(std::uint32_t rings, std::uint32_t segments);

// The terrain sampled every step cells (and at its last row and column), two triangles per square of samples; x
// and y in cells, z the terrain's height times the terrain's width, so that the mesh keeps the terrain's shape.
host_mesh terrain_mesh(const float_grid& terrain, std::size_t step);

// A coarse mesh of the terrain as the normal-map bake takes it: sampled as terrain_mesh does, x and y fractions of
// the grid reaching its far edges, z the terrain's height raised by a lift that runs linearly from lift_left at the
// first column to lift_right at the last (in height units), times height_ratio; every triangle faces up.
host_mesh normal_map_mesh(const float_grid& terrain, std::size_t step, float height_ratio, float lift_left = 0.0f,
                          float lift_right = 0.0f);

// x, y, z of count points at random places over the terrain, each at the height of its cell; the same seed gives
// the same points.
std::vector<float> sampled_point_cloud(const float_grid& terrain, std::size_t count, unsigned seed);
