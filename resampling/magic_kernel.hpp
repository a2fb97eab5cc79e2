// Halving grids with the magic kernel: a separable (1, 3, 3, 1) window over 4 x 4 source cells, normalised by
// 1/64, centred on the corner that source cells (2y, 2x) and (2y + 1, 2x + 1) share; edges repeat the border.
// Buffer grids and device-array grids give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/usm_ptr.hpp"

namespace resampling {
namespace detail {

// The halved value at destination (y, x) of a source of h rows and w columns; at(r, c) reads the source.
// The summation order and the two fused multiply-adds fix the result to the bit.
template <typename Read>
inline float magic_kernel_value(const Read& at, std::int64_t y, std::int64_t x, std::int64_t h, std::int64_t w) {
  const std::int64_t r0 = std::max<std::int64_t>(2 * y - 1, 0), r1 = 2 * y, r2 = std::min(2 * y + 1, h - 1),
                     r3 = std::min(2 * y + 2, h - 1);
  const std::int64_t c0 = std::max<std::int64_t>(2 * x - 1, 0), c1 = 2 * x, c2 = std::min(2 * x + 1, w - 1),
                     c3 = std::min(2 * x + 2, w - 1);
  const float a = at(r0, c2) + at(r0, c1) + at(r1, c0) + at(r1, c3) + at(r2, c0) + at(r2, c3) + at(r3, c1) +
                  at(r3, c2);
  const float b = at(r1, c2) + at(r1, c1) + at(r2, c1) + at(r2, c2);
  const float c = at(r0, c3) + at(r0, c0) + at(r3, c0);
  const float t = sycl::fma(b, 9.0f, c) + at(r3, c3);
  return sycl::fma(a, 3.0f, t) * 0.015625f;
}

inline sycl::range<2> halved(const sycl::range<2>& extent) { return {extent[0] >> 1, extent[1] >> 1}; }

}  // namespace detail

// Writes the halved source into destination, whose range must be the source's halved.
inline void downsample_magic(sycl::buffer<float, 2>& source, sycl::buffer<float, 2>& destination,
                             sycl::queue& queue) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor in{source, cgh, sycl::read_only};
    const sycl::accessor out{destination, cgh, sycl::write_only, sycl::no_init};
    const std::int64_t h = static_cast<std::int64_t>(source.get_range()[0]);
    const std::int64_t w = static_cast<std::int64_t>(source.get_range()[1]);
    cgh.parallel_for(destination.get_range(), [=](sycl::id<2> cell) {
      const auto at = [&](std::int64_t r, std::int64_t c) { return in[sycl::id<2>(r, c)]; };
      out[cell] = detail::magic_kernel_value(at, cell[0], cell[1], h, w);
    });
  });
}

inline void downsample_magic(usm_ptr<float, 2>& source, usm_ptr<float, 2>& destination) {
  const float* in = source->data;
  float* out = destination->data;
  const std::int64_t h = static_cast<std::int64_t>(source->range[0]);
  const std::int64_t w = static_cast<std::int64_t>(source->range[1]);
  const std::int64_t out_w = static_cast<std::int64_t>(destination->range[1]);
  source->queue.parallel_for(destination->range, [=](sycl::id<2> cell) {
    const auto at = [&](std::int64_t r, std::int64_t c) { return in[r * w + c]; };
    const std::int64_t y = static_cast<std::int64_t>(cell[0]), x = static_cast<std::int64_t>(cell[1]);
    out[y * out_w + x] = detail::magic_kernel_value(at, y, x, h, w);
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
