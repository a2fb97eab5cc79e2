// The sun exposure of a heightfield: the direct sunlight each cell receives over a range of days, traced at half
// resolution against the sun positions sampled on the host and brought back to the whole grid.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// The factor from the half grid's sums to exposure: 0.67 / (sample_count x 65536), about 2.68 / sample_count per
// unit of cosine, every sample drawn counting.
float sun_exposure_scale(std::int32_t sample_count);

// Submits, without waiting, the upsampling of the half-resolution exposure into every cell of exposure: the
// (9, 3, 3, 1) / 16 blend of the four nearest half-resolution cells, its sums rounded one by one, clamped at 0.
// An odd last row or column repeats the last half-resolution row or column.
void upsample_exposure(sycl::buffer<float, 2>& half_exposure, sycl::buffer<float, 2>& exposure, sycl::queue& queue);

// The sun exposure of heights into exposure, both params.height x params.width (a record that sun_refusal
// accepts). The caller's exposure holds the result when the call returns; it is written only by the last kernel,
// so an exception before that leaves it as it was.
void integrate_sun_light(sycl::queue& queue, const float* heights, float* exposure, const Parameters& params);

}  // namespace lighting
