// The launches the ray passes share, over blocks of adjacent lines of one direction. A direction's
// lines never share a cell, and directions that may run at the same time add into sums of their own (their
// slots), so a pass adds with plain adds and the sums are exact whatever the threads: either one kernel per group
// of directions, one direction per slot, the in-order queue keeping the kernels apart; or one kernel for every
// direction, a work item per slot taking blocks of any direction until none is left.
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

// Traces lines block x line_block to at most side - 1 of direction d into the given slot.
template <std::int32_t block, typename Pass, typename Directions, typename Offsets>
void trace_block(const Pass& pass, const Directions& direction, const Offsets& offset, std::int32_t d,
                 std::size_t line_block, std::int32_t side, std::int32_t slot) {
  const auto first_line = static_cast<std::int32_t>(line_block) * block;
  trace_lines<block>(pass(direction[d], d, slot), direction[d], offset[d], first_line,
                     sycl::min(block, side - first_line));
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
        trace_block<block>(pass, direction, offset, first + slot, id[0] % blocks, side, slot);
      });
    });
  }
}

// Submits, without waiting, the sweeps of directions 0 to count - 1 as submit_direction_sweeps does, in one kernel
// of one work item per slot: each takes the next block of lines of any direction from a shared counter until none
// is left and sweeps it into its own slot. No kernel boundary waits for the slowest direction of a group, the
// blocks even out among the work items that run, and none ever waits for another: a work item that starts late
// leaves its share to the others.
template <std::int32_t block, typename PassOf>
void submit_slot_sweeps(sycl::queue& queue, std::int32_t side, sycl::buffer<sycl::float3>& directions,
                        sycl::buffer<sycl::float2>& offsets, std::int32_t count, std::int32_t slots,
                        const PassOf& pass_of) {
  const std::uint64_t blocks = side < 1 ? 0 : (std::uint64_t(side) + block - 1) / block;
  const std::uint64_t items = blocks * std::uint64_t(count);
  sycl::buffer<std::uint64_t> next_item{sycl::range<1>(1)};
  sycl::host_accessor{next_item, sycl::write_only, sycl::no_init}[0] = 0;
  queue.submit([&](sycl::handler& cgh) {
    const auto pass = pass_of(cgh);
    const sycl::accessor direction{directions, cgh, sycl::read_only};
    const sycl::accessor offset{offsets, cgh, sycl::read_only};
    const sycl::accessor next{next_item, cgh, sycl::read_write};
    cgh.parallel_for(sycl::range<1>(std::size_t(slots)), [=](sycl::id<1> id) {
      const sycl::atomic_ref<std::uint64_t, sycl::memory_order::relaxed, sycl::memory_scope::device> taken(next[0]);
      const auto slot = static_cast<std::int32_t>(id[0]);
      for (std::uint64_t i = taken.fetch_add(1); i < items; i = taken.fetch_add(1))
        trace_block<block>(pass, direction, offset, static_cast<std::int32_t>(i / blocks), std::size_t(i % blocks),
                           side, slot);
    });
  });
}

}  // namespace lighting
