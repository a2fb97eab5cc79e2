// The launch the ray passes share: one kernel per direction, one work item per block of adjacent lines. A
// direction's lines never share a cell, so a pass adds into the photon map with plain adds, and the in-order queue
// keeps the directions apart: the sums are exact whatever the threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "line_walk.hpp"
#include "parameters.hpp"

namespace lighting {

// The width of a cell in height units, extent / (width x height_scale): how far a horizon falls per step of a
// direction that rises one unit per unit of travel.
inline float cell_height_ratio(const Parameters& params) {
  return params.extent / (static_cast<float>(params.width) * params.height_scale);
}

// Submits, without waiting, the sweeps of directions 0 to count - 1 over the side x side grid, each direction's
// lines traced block lines per work item (trace_lines). pass_of(cgh) makes the pass's accessors in each command
// group and returns what gives the pass of one direction from the direction and its index: pass(direction, d).
template <std::int32_t block, typename PassOf>
void submit_direction_sweeps(sycl::queue& queue, std::int32_t side, sycl::buffer<sycl::float3>& directions,
                             sycl::buffer<sycl::float2>& offsets, std::int32_t count, const PassOf& pass_of) {
  const std::size_t blocks = side < 1 ? 0 : (std::size_t(side) + block - 1) / block;
  for (std::int32_t d = 0; d < count; ++d) {
    queue.submit([&](sycl::handler& cgh) {
      const auto pass = pass_of(cgh);
      const sycl::accessor direction{directions, cgh, sycl::read_only};
      const sycl::accessor offset{offsets, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(blocks), [=](sycl::id<1> id) {
        const auto first_line = static_cast<std::int32_t>(id[0]) * block;
        trace_lines<block>(pass(direction[d], d), direction[d], offset[d], first_line,
                           sycl::min(block, side - first_line));
      });
    });
  }
}

}  // namespace lighting
