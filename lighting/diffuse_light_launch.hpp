// The diffuse light kernel of a lighting run.
#pragma once

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// Submits, without waiting, one kernel that writes every cell of diffuse (its previous contents discarded) from
// the normal of the same cell and params.light_direction, as it is given.
void compute_diffuse_light(const Parameters& params, sycl::buffer<sycl::float3, 2>& normals,
                           sycl::buffer<float, 2>& diffuse, sycl::queue& queue);

}  // namespace lighting
