#include "motion_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "motion.hpp"

namespace debris {

namespace {

// The grids of a motion kernel, from its accessors.
template <typename HeightAccessor, typename TrailAccessor>
motion_grids grids_of(const HeightAccessor& height, const TrailAccessor& speed_trail) {
  return {kernels::pointer_of(height), kernels::pointer_of(speed_trail), static_cast<std::uint32_t>(height.get_range()[1])};
}

}  // namespace

void launch_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count, float cell_size) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
    const sycl::accessor position{buffers.positions, cgh, sycl::read_write};
    const sycl::accessor height{buffers.height, cgh, sycl::read_only};
    const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
    const sycl::accessor speed_trail{buffers.speed_trail, cgh, sycl::write_only};
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
      DebrisMotionState state = motion[slot];
      DebrisPosition at = position[slot];
      run_particle(state, at, grids_of(height, speed_trail), block[0], cell_size);
      motion[slot] = state;
      position[slot] = at;
    });
  });
}

void launch_two_kernel_motion(sycl::queue& queue, const motion_buffers& buffers, std::uint32_t count,
                              float cell_size, float friction) {
  const motion_form form = two_kernel_form(friction);
  for (int pass = 0; pass < motion_passes; ++pass) {
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
      const sycl::accessor position{buffers.positions, cgh, sycl::read_only};
      const sycl::accessor height{buffers.height, cgh, sycl::read_only};
      const sycl::accessor speed_trail{buffers.speed_trail, cgh, sycl::write_only};
      const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
        DebrisMotionState state = motion[slot];
        if (!state.active) return;
        step_particle(state, position[slot], grids_of(height, speed_trail), block[0], form);
        motion[slot] = state;
      });
    });
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor motion{buffers.motion_states, cgh, sycl::read_write};
      const sycl::accessor position{buffers.positions, cgh, sycl::read_write};
      const sycl::accessor block{buffers.constants, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> slot) {
        DebrisMotionState state = motion[slot];
        if (!state.active) return;
        move_particle(state, position[slot], time_step, cell_size, block[0].parameters.extent);
        motion[slot] = state;
      });
    });
  }
}

}  // namespace debris
