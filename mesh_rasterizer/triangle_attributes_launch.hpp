// The picking kernel of the point cloud's attribute path.
#pragma once

#include <cstddef>

#include <sycl/sycl.hpp>

#include "triangle_attributes.hpp"

namespace mesh_rasterizer {

// Submits pick_triangle_attributes, without waiting: picked[t] receives the attribute triple of triangle t of
// triangles (triangle_count device elements of point indices into points) from the grids. All arrays are device
// memory of the queue.
void pick_triangle_attributes(sycl::queue& queue, std::size_t triangle_count, const sycl::uint3* triangles,
                              const sycl::float3* points, const attribute_grids& grids, sycl::float3* picked);

}  // namespace mesh_rasterizer
