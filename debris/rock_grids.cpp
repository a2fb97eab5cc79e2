#include "rock_grids.hpp"

namespace debris {

void clear_rock_grids(sycl::queue& queue, sycl::buffer<float, 2>& rock_value, sycl::buffer<float, 2>& debris_mask) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor value{rock_value, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor mask{debris_mask, cgh, sycl::write_only, sycl::no_init};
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

}  // namespace debris
