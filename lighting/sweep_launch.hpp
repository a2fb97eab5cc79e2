// The launch the ray passes share: one kernel per group of directions, one work item per block of adjacent lines
// of one direction. A direction's lines never share a cell, and the directions of one kernel add into sums of
// their own (their slots), so a pass adds with plain adds; the in-order queue keeps the kernels apart: the sums
// are exact whatever the threads.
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
// lines traced block lines per work item (trace_lines), slots directions per kernel: direction d goes to slot
// d % slots. pass_of(cgh) makes the pass's accessors in each command group and returns what gives the pass of one
// direction from the direction, its index and its slot: pass(direction, d, slot).
template <std::int32_t block, typename PassOf>
void submit_direction_sweeps(sycl::queue& queue, std::int32_t side, sycl::buffer<sycl::float3>& directions,
                             sycl::buffer<sycl::float2>& offsets, std::int32_t count, std::int32_t slots,
                             const PassOf& pass_of) {
  const std::size_t blocks = side < 1 ? 0 : (std::size_t(side) + block - 1) / block;
  for (std::int32_t first = 0; first < count; first += slots) {
    const std::int32_t group = sycl::min(slots, count - first);
    queue.submit([&](sycl::handler& cgh) {
      const auto pass = pass_of(cgh);
      const sycl::accessor direction{directions, cgh, sycl::read_only};
      const sycl::accessor offset{offsets, cgh, sycl::read_only};
      // A direction's blocks are adjacent work items: the runtime gives each thread a run of them, so a thread
      // sweeps the same slot in every kernel and keeps its sums in its own caches.
      cgh.parallel_for(sycl::range<1>(blocks * std::size_t(group)), [=](sycl::id<1> id) {
        const auto slot = static_cast<std::int32_t>(id[0] / blocks);
        const auto first_line = static_cast<std::int32_t>(id[0] % blocks) * block;
        const std::int32_t d = first + slot;
        trace_lines<block>(pass(direction[d], d, slot), direction[d], offset[d], first_line,
                           sycl::min(block, side - first_line));
      });
    });
  }
}

}  // namespace lighting
