// The surface kernel of a lighting run: the normals (or only their vertical components) of a height grid, and the
// photon map cleared in the same pass.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "photon_map.hpp"

namespace lighting {

// Submits, without waiting, one kernel over the height grid that writes every cell's unit normal and sets every
// photon-map cell to 0. Reads width, height, extent and height_scale of params; the three grids have the range
// (height, width). Both outputs are written whole, their previous contents discarded.
void compute_normals_and_init_photonmap(const Parameters& params, sycl::buffer<float, 2>& heights,
                                        sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<sycl::float3, 2>& normals,
                                        sycl::queue& queue);

// The same kernel, keeping only the vertical component of each normal: the cosine of the slope.
void compute_slopes_and_init_photonmap(const Parameters& params, sycl::buffer<float, 2>& heights,
                                       sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<float, 2>& slopes,
                                       sycl::queue& queue);

// Submits, without waiting, a copy of every normal's vertical component into normal_z (of the same range; its
// previous contents discarded).
void copy_normal_z(sycl::buffer<sycl::float3, 2>& normals, sycl::buffer<float, 2>& normal_z, sycl::queue& queue);

}  // namespace lighting
