// The launches the ray passes share, one work item per block of adjacent lines of one direction. A direction's
// lines never share a cell, and directions that may run at the same time add into sums of their own (their
// slots), so a pass adds with plain adds and the sums are exact whatever the threads: either one kernel per group
// of directions, one direction per slot, the in-order queue keeping the kernels apart; or one kernel for every
// direction, each work item holding a slot of its own while it sweeps.
#pragma once

#include <algorithm>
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

// A slot's hold, 1 while a work item sweeps into it, each on a cache line of its own.
inline constexpr std::size_t slot_hold_stride = 16;

// Takes a slot no other work item holds, the wanted one when it is free, else the next free one after it; the
// sums of the slot's previous holder are visible from here on.
template <typename Holds>
std::int32_t take_slot(const Holds& holds, std::int32_t slots, std::int32_t wanted) {
  for (std::int32_t slot = wanted;; slot = slot + 1 < slots ? slot + 1 : 0) {
    const sycl::atomic_ref<std::int32_t, sycl::memory_order::relaxed, sycl::memory_scope::device> hold(
        holds[std::size_t(slot) * slot_hold_stride]);
    std::int32_t free = 0;
    if (hold.load() == 0 && hold.compare_exchange_strong(free, 1, sycl::memory_order::acquire)) return slot;
  }
}

// Gives the slot back, its sums visible to the next holder.
template <typename Holds>
void release_slot(const Holds& holds, std::int32_t slot) {
  const sycl::atomic_ref<std::int32_t, sycl::memory_order::relaxed, sycl::memory_scope::device> hold(
      holds[std::size_t(slot) * slot_hold_stride]);
  hold.store(0, sycl::memory_order::release);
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

// Submits, without waiting, the sweeps of directions 0 to count - 1 as submit_direction_sweeps does, in one kernel:
// each work item sweeps its block into a slot that it alone holds meanwhile, so no kernel boundary waits for the
// slowest direction of a group, and the threads even out their work over the whole pass. At most slots work items
// may run at the same time (on the CPU, slots at least the compute units): a work item finding every slot taken
// waits for one.
template <std::int32_t block, typename PassOf>
void submit_slot_sweeps(sycl::queue& queue, std::int32_t side, sycl::buffer<sycl::float3>& directions,
                        sycl::buffer<sycl::float2>& offsets, std::int32_t count, std::int32_t slots,
                        const PassOf& pass_of) {
  const std::size_t blocks = side < 1 ? 0 : (std::size_t(side) + block - 1) / block;
  const std::size_t items = blocks * std::size_t(count);
  const std::size_t hold_cells = std::size_t(slots) * slot_hold_stride;
  sycl::buffer<std::int32_t> holds{sycl::range<1>(hold_cells)};
  {
    const sycl::host_accessor free{holds, sycl::write_only, sycl::no_init};
    std::fill_n(free.data(), hold_cells, 0);
  }
  queue.submit([&](sycl::handler& cgh) {
    const auto pass = pass_of(cgh);
    const sycl::accessor direction{directions, cgh, sycl::read_only};
    const sycl::accessor offset{offsets, cgh, sycl::read_only};
    const sycl::accessor hold{holds, cgh, sycl::read_write};
    cgh.parallel_for(sycl::range<1>(items), [=](sycl::id<1> id) {
      // Work items next to each other ask first for the same slot: a thread that runs a stretch of them keeps
      // adding into the sums its caches hold.
      const auto wanted = static_cast<std::int32_t>(id[0] * std::size_t(slots) / items);
      const std::int32_t slot = take_slot(hold, slots, wanted);
      trace_block<block>(pass, direction, offset, static_cast<std::int32_t>(id[0] / blocks), id[0] % blocks, side,
                         slot);
      release_slot(hold, slot);
    });
  });
}

}  // namespace lighting
