// The axis-aligned box of a vertex array, by six reductions in one pass on the device.
#pragma once

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"

namespace mesh_rasterizer {

struct bounding_box {
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;
};

// The minima and maxima of x, y and z over all vertices (the padding float is never read), on the host when it
// returns; all zeros for an empty array. A minimum starts at the largest finite float and a maximum at the
// lowest, so infinities on every vertex leave those in place.
bounding_box compute_bounding_box(usm_ptr<sycl::float3, 1>& vertices, sycl::queue& queue);

}  // namespace mesh_rasterizer
