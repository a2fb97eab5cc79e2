/*
 * Runs a batch's motion on the device in one of two forms. launch_motion submits one kernel in
 * which each slot copies its motion state and position, advances them with run_particle over the
 * height and speed-mark grids, and writes both back. launch_two_kernel_motion submits
 * motion_passes pairs of kernels instead: a force kernel steps the state against the unchanged
 * position and keeps the speed mark it returns, then a move kernel advances the position. Both
 * forms put the same batch stamp, taken from batch_index, into every grids value.
 */
#include "motion_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "motion.hpp"

namespace debris {

namespace {

// The grids of a motion kernel, from its accessors.
template <typename HeightAccessor, typename MarkAccessor>
motion_grids grids_of(const HeightAccessor& height, const MarkAccessor& speed_marks, std::uint64_t stamp) {
  // The width passed is the height grid's column count (range[1]), so the grids value is indexed
  // by the height grid's layout.
  return {kernels::pointer_of(height), kernels::pointer_of(speed_marks),
          static_cast<std::uint32_t>(height.get_range()[1]), stamp};
}

}  // namespace

void launch_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count, float cell_size,
                   std::uint64_t batch_index) {
  const std::uint64_t stamp = batch_stamp(batch_index);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
    const sycl::accessor position{buffers.positions, cgh, sycl::read_write};
    const sycl::accessor height{buffers.height, cgh, sycl::read_only};
    const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
    const sycl::accessor marks{buffers.speed_marks, cgh, sycl::read_write};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
      DebrisMotionState state = motion[slot];
      DebrisPosition at = position[slot];
      run_particle(state, at, grids_of(height, marks, stamp), block[0], cell_size);
      motion[slot] = state;
      position[slot] = at;
    });
  });
}

void launch_two_kernel_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count, float cell_size,
                              float friction, std::uint64_t batch_index) {
  const motion_form form = two_kernel_form(friction);
  const std::uint64_t stamp = batch_stamp(batch_index);
  // Each pass submits two kernels whose accessors share motion_states and positions, so the queue
  // runs force, then move, then the next pass's force, in that order. pass is copied into the
  // force kernel, so each kernel sees its own pass number.
  for (std::uint32_t pass = 0; pass < std::uint32_t{motion_passes}; ++pass) {
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
      const sycl::accessor position{buffers.positions, cgh, sycl::read_only};
      const sycl::accessor height{buffers.height, cgh, sycl::read_only};
      const sycl::accessor marks{buffers.speed_marks, cgh, sycl::read_write};
      const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
        DebrisMotionState state = motion[slot];
        // A slot whose state is no longer active is left untouched, and it keeps no mark.
        if (!state.active) return;
        const motion_grids grids = grids_of(height, marks, stamp);
        const cell_mark mark = step_particle(state, position[slot], grids, block[0], form, pass);
        grids.keep(mark.cell, mark.kept);
        motion[slot] = state;
      });
    });
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
      const sycl::accessor position{buffers.positions, cgh, sycl::read_write};
      const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
        DebrisMotionState state = motion[slot];
        // Inactive slots keep their last position.
        if (!state.active) return;
        move_particle(state, position[slot], time_step, cell_size, block[0].parameters.extent);
        motion[slot] = state;
      });
    });
  }
}

}  // namespace debris
