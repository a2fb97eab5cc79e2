// Doubling and halving device-array grids with box filters: repeat each cell over 2 x 2, or average 2 x 2.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"

namespace resampling {

// A grid of twice the rows and columns, each cell repeating the source cell at half its position. An absent
// grid (null data) is returned as itself. Nothing waits.
inline usm_ptr<float, 2> upsample_box(usm_ptr<float, 2>& source) {
  if (source->data == nullptr) return source;
  usm_ptr<float, 2> destination(sycl::range<2>(source->range[0] * 2, source->range[1] * 2), source->queue);
  const float* in = source->data;
  float* out = destination->data;
  const std::int64_t in_w = static_cast<std::int64_t>(source->range[1]);
  const std::int64_t out_w = in_w * 2;
  source->queue.parallel_for(destination->range, [=](sycl::id<2> cell) {
    const std::int64_t y = static_cast<std::int64_t>(cell[0]), x = static_cast<std::int64_t>(cell[1]);
    out[y * out_w + x] = in[(y / 2) * in_w + x / 2];
  });
  return destination;
}

// The mean of a 2 x 2 block, summed first; where that sum leaves the float range, the sum of the quarters, which
// lies between the block's least and greatest value.
inline float box_mean(float a, float b, float c, float d) {
  const float mean = (((a + b) + c) + d) * 0.25f;
  return std::isfinite(mean) ? mean : ((0.25f * a + 0.25f * b) + 0.25f * c) + 0.25f * d;
}

// Writes the mean of each 2 x 2 source block (box_mean) into destination, whose rows and columns are at most half
// the source's.
inline void downsample_box(usm_ptr<float, 2>& source, usm_ptr<float, 2>& destination) {
  const float* in = source->data;
  float* out = destination->data;
  const std::int64_t in_w = static_cast<std::int64_t>(source->range[1]);
  const std::int64_t out_w = static_cast<std::int64_t>(destination->range[1]);
  source->queue.parallel_for(destination->range, [=](sycl::id<2> cell) {
    const std::int64_t y = static_cast<std::int64_t>(cell[0]), x = static_cast<std::int64_t>(cell[1]);
    const std::int64_t i = 2 * y * in_w + 2 * x;
    out[y * out_w + x] = box_mean(in[i + 1], in[i], in[i + in_w], in[i + in_w + 1]);
  });
}

// The halved grid; an absent grid (null data) is returned as itself. Nothing waits.
inline usm_ptr<float, 2> make_downsampled_box(usm_ptr<float, 2>& source) {
  if (source->data == nullptr) return source;
  usm_ptr<float, 2> destination(sycl::range<2>(source->range[0] / 2, source->range[1] / 2), source->queue);
  downsample_box(source, destination);
  return destination;
}

}  // namespace resampling
