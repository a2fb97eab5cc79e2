/*
 * Whole-grid kernels over the rock, mask and speed-mark grids, one work item per cell, none of
 * them waiting. Their buffer accessors order them in the queue with the batches' kernels that
 * touch the same grids.
 */
#include "rock_grids.hpp"

#include "speed_marks.hpp"

namespace debris {

void clear_rock_grids(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor value{rock_value, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor mask{debris_mask, cgh, sycl::write_only, sycl::no_init};
    // The kernel iterates over rock_value's range, so debris_mask must be at least as large.
    cgh.parallel_for(rock_value.get_range(), [=](sycl::id<2> cell) {
      value[cell] = 0.0f;
      mask[cell] = 0.0f;
    });
  });
}

void mark_debris(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor value{rock_value, cgh, sycl::read_only};
    const sycl::accessor mask{debris_mask, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(rock_value.get_range(), [=](sycl::id<2> cell) { mask[cell] = value[cell] > 0.0f ? 1.0f : 0.0f; });
  });
}

void clear_speed_marks(sycl::queue& queue, sycl::buffer<std::uint64_t, 2>& speed_marks) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor marks{speed_marks, cgh, sycl::write_only, sycl::no_init};
    // A fill through a no_init accessor writes every mark as unmarked without reading the old
    // ones.
    cgh.fill(marks, unmarked);
  });
}

void lay_speed_trail(sycl::queue& queue, sycl::buffer<std::uint64_t, 2>& speed_marks,
                     sycl::buffer<float, 2>& speed_trail) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor marks{speed_marks, cgh, sycl::read_only};
    // The trail is read_write because trail_cell takes each cell's old trail value, which stays
    // where no mark was kept.
    const sycl::accessor trail{speed_trail, cgh, sycl::read_write};
    cgh.parallel_for(speed_trail.get_range(),
                     [=](sycl::id<2> cell) { trail[cell] = trail_cell(marks[cell], trail[cell]); });
  });
}

}  // namespace debris
