// Halving grids with the magic kernel: a separable (1, 3, 3, 1) window over 4 x 4 source cells, normalised by
// 1/64, centred on the corner that source cells (2y, 2x) and (2y + 1, 2x + 1) share; edges repeat the border.
// Buffer grids and device-array grids give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"
#include "kernels/accessor_pointer.hpp"

namespace resampling {
namespace detail {

// The halved value from the four window rows s0..s3 and window columns c0..c3 of the source. The summation
// order and the two fused multiply-adds fix the result to the bit.
inline float magic_kernel_value(const float* s0, const float* s1, const float* s2, const float* s3, std::int64_t c0,
                                std::int64_t c1, std::int64_t c2, std::int64_t c3) {
  const float a = s0[c2] + s0[c1] + s1[c0] + s1[c3] + s2[c0] + s2[c3] + s3[c1] + s3[c2];
  const float b = s1[c2] + s1[c1] + s2[c1] + s2[c2];
  const float c = s0[c3] + s0[c0] + s3[c0];
  const float t = sycl::fma(b, 9.0f, c) + s3[c3];
  return sycl::fma(a, 3.0f, t) * 0.015625f;
}

// Destination row y of a source of h rows and w columns (row-major at source) into out (out_w cells). The
// columns whose window lies inside the source are computed without clamping, so that loop vectorises.
inline void magic_kernel_row(const float* source, std::int64_t h, std::int64_t w, std::int64_t y, float* out,
                             std::int64_t out_w) {
  const float* s0 = source + std::max<std::int64_t>(2 * y - 1, 0) * w;
  const float* s1 = source + 2 * y * w;
  const float* s2 = source + std::min(2 * y + 1, h - 1) * w;
  const float* s3 = source + std::min(2 * y + 2, h - 1) * w;
  const auto clamped = [&](std::int64_t x) {
    out[x] = magic_kernel_value(s0, s1, s2, s3, std::max<std::int64_t>(2 * x - 1, 0), 2 * x, std::min(2 * x + 1, w - 1),
                                std::min(2 * x + 2, w - 1));
  };
  // Columns 1 .. interior_end - 1 have 2x - 1 >= 0 and 2x + 2 <= w - 1.
  const std::int64_t interior_end = std::max<std::int64_t>(1, std::min(out_w, (w - 3) / 2 + 1));
  if (out_w > 0) clamped(0);
  for (std::int64_t x = 1; x < interior_end; ++x)
    out[x] = magic_kernel_value(s0, s1, s2, s3, 2 * x - 1, 2 * x, 2 * x + 1, 2 * x + 2);
  for (std::int64_t x = interior_end; x < out_w; ++x) clamped(x);
}

inline sycl::range<2> halved(const sycl::range<2>& extent) { return {extent[0] >> 1, extent[1] >> 1}; }

}  // namespace detail

// Writes the halved source into destination, whose range must be the source's halved. A work-item per
// destination row.
inline void downsample_magic(sycl::buffer<float, 2>& source, sycl::buffer<float, 2>& destination, sycl::queue& queue) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{source, cgh, sycl::read_only};
    const sycl::accessor out{destination, cgh, sycl::write_only, sycl::no_init};
    const std::int64_t h = static_cast<std::int64_t>(source.get_range()[0]);
    const std::int64_t w = static_cast<std::int64_t>(source.get_range()[1]);
    const std::int64_t out_w = static_cast<std::int64_t>(destination.get_range()[1]);
    cgh.parallel_for(sycl::range<1>(destination.get_range()[0]), [=](sycl::id<1> row) {
      const std::int64_t y = static_cast<std::int64_t>(row[0]);
      float* out_row = kernels::pointer_of(out) + y * out_w;
      detail::magic_kernel_row(kernels::pointer_of(in), h, w, y, out_row, out_w);
    });
  });
}

inline void downsample_magic(usm_ptr<float, 2>& source, usm_ptr<float, 2>& destination) {
  const float* in = source->data;
  float* out = destination->data;
  const std::int64_t h = static_cast<std::int64_t>(source->range[0]);
  const std::int64_t w = static_cast<std::int64_t>(source->range[1]);
  const std::int64_t out_w = static_cast<std::int64_t>(destination->range[1]);
  source->queue.parallel_for(sycl::range<1>(destination->range[0]), [=](sycl::id<1> row) {
    const std::int64_t y = static_cast<std::int64_t>(row[0]);
    detail::magic_kernel_row(in, h, w, y, out + y * out_w, out_w);
  });
}

// The halved grid; an absent grid (one cell) is returned as itself. Nothing waits.
inline sycl::buffer<float, 2> make_downsampled_magic(sycl::buffer<float, 2>& source, sycl::queue& queue) {
  if (source.size() == 1) return source;
  sycl::buffer<float, 2> destination(detail::halved(source.get_range()));
  downsample_magic(source, destination, queue);
  return destination;
}

// The halved grid; an absent grid (null data) is returned as itself. Nothing waits.
inline usm_ptr<float, 2> make_downsampled_magic(usm_ptr<float, 2>& source) {
  if (source->data == nullptr) return source;
  usm_ptr<float, 2> destination(detail::halved(source->range), source->queue);
  downsample_magic(source, destination);
  return destination;
}

}  // namespace resampling
