// The mesh runs' records: the C records of the public header under the module's names, the inputs a run refuses
// and its device memory estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pelorin_terrain.h"

namespace mesh_rasterizer {

using Parameters = MeshParameters;
static_assert(sizeof(Parameters) == 56 && offsetof(Parameters, point_count) == 8 &&
              offsetof(Parameters, height_ratio) == 12 && offsetof(Parameters, rotation_x) == 16 &&
              offsetof(Parameters, rotation_y) == 20 && offsetof(Parameters, rotation_z) == 24 &&
              offsetof(Parameters, zoom) == 28 && offsetof(Parameters, offset_x) == 32 &&
              offsetof(Parameters, offset_y) == 36 && offsetof(Parameters, offset_z) == 40 &&
              offsetof(Parameters, displacement_scale) == 44 && offsetof(Parameters, displacement_offset) == 48 &&
              offsetof(Parameters, horizontal_displacement) == 52 && offsetof(Parameters, snap_bottom) == 53 &&
              offsetof(Parameters, supersample) == 54 && offsetof(Parameters, reserved55) == 55);

using Mesh = MeshData;
static_assert(sizeof(Mesh) == 40 && offsetof(Mesh, vertex_count) == 8 && offsetof(Mesh, triangles) == 16 &&
              offsetof(Mesh, triangle_count) == 24 && offsetof(Mesh, normals) == 32);

// Why a run cannot use the record, or none when it can: a width or height below 1, or a supersampled size that
// doubles past the 32-bit range.
std::optional<std::string_view> refusal(const Parameters& params);

// Why the normal-map bake cannot use the record, or none when it can: a width or height below 1, or a
// height_ratio that is not finite and positive.
std::optional<std::string_view> normal_map_refusal(const Parameters& params);

// Why a run cannot use the mesh, or none when it can: an array missing for a non-zero count, or a triangle index
// at or above vertex_count (one pass over the triangles on the host).
std::optional<std::string_view> refusal(const Mesh& mesh);

// Why the triplanar displacement cannot use the mesh, or none when it can: normals missing for a non-zero
// vertex_count, or what refusal of the mesh finds.
std::optional<std::string_view> displacement_refusal(const Mesh& mesh);

// Why a point-cloud run cannot use its record and points, or none when it can: a width or height below 1, or no
// points for a positive point_count.
std::optional<std::string_view> point_cloud_refusal(const Parameters& params, const float* points);

// 8 bytes per cell, 32 per point and 16 more with attributes, as one signed sum (a negative count lowers it, and a
// sum below zero wraps), saturated at the top of the 64-bit range.
std::uint64_t point_cloud_memory_estimate(const Parameters& params, bool attributes);

// 16 bytes per vertex and per triangle, and 16 bytes per cell, 52 when supersampled (before the doubling),
// saturated at the top of the 64-bit range.
std::uint64_t memory_estimate(const Mesh& mesh, const Parameters& params);

// The triplanar displacement's: 32 bytes per vertex (the vertex and its normal), 16 per triangle, and 16 bytes
// per cell (three maps and the heights), 28 when supersampled (before the doubling), saturated at the top of the
// 64-bit range.
std::uint64_t displacement_memory_estimate(const Mesh& mesh, const Parameters& params);

}  // namespace mesh_rasterizer
