#include "drainage.hpp"

#include <algorithm>

#include "kernels/accessor_pointer.hpp"

namespace flow {

void copy_grid(sycl::queue& queue, sycl::buffer<float, 2>& from, sycl::buffer<float, 2>& to) {
  using kernels::pointer_of;
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor source{from, cgh, sycl::read_only};
    const sycl::accessor target{to, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = from.get_range()[1];
    cgh.parallel_for(sycl::range<1>(from.get_range()[0]), [=](sycl::id<1> row) {
      const float* first = pointer_of(source) + row[0] * columns;
      std::copy(first, first + columns, pointer_of(target) + row[0] * columns);
    });
  });
}

std::vector<sycl::vec<float, 2>> scatter_seed_points(sycl::buffer<float, 2>& seed_mask, std::int32_t width,
                                                     std::int32_t height, std::uint32_t seed) {
  const sycl::host_accessor mask(seed_mask, sycl::read_only);
  return scatter_seed_points(width, height, seed, seed_mask.size() == 1 ? nullptr : mask.data());
}

}  // namespace flow
