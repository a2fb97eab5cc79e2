// The feature-point kernel over the whole lattice.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "feature_points.hpp"

namespace cellular3d {

// Submits, without waiting, one kernel that writes the point, weight and value of each of the cx x cy x cz cells
// (cx and cy from in) with the generator Draws (lcg_draws or xorshift_draws).
template <typename Draws>
void launch_feature_points(sycl::queue& queue, const feature_inputs& in, std::int32_t cz, sycl::float3* points,
                           float* weights, float* values);

}  // namespace cellular3d
