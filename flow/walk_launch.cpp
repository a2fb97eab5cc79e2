/*
 * Submits one kernel that runs count flow walks. Work-item i takes the point whose index order
 * holds at first + i and walks it over heights with the direction table. Each recorded cell is
 * counted in visits through an atomic addition. Heights, points, order and the table are only
 * read.
 */
#include "walk_launch.hpp"

#include "flow_walk.hpp"
#include "kernels/accessor_pointer.hpp"
#include "visit_counts.hpp"
#include "walk_sampler.hpp"

namespace flow {

void launch_flow_walks(sycl::queue& queue, std::uint32_t seed, sycl::buffer<sycl::vec<float, 2>, 1>& points,
                       sycl::buffer<std::uint32_t, 1>& order, std::uint32_t first, std::uint32_t count,
                       std::uint32_t steps, sycl::buffer<float, 2>& heights, sycl::buffer<std::uint32_t, 2>& visits,
                       sycl::buffer<sycl::vec<float, 2>, 1>& directions) {
  using kernels::pointer_of;
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor starts{points, cgh, sycl::read_only};
    const sycl::accessor indices{order, cgh, sycl::read_only};
    const sycl::accessor surface{heights, cgh, sycl::read_only};
    const sycl::accessor table{directions, cgh, sycl::read_only};
    const sycl::accessor counts{visits, cgh, sycl::read_write};
    const sycl::range<2> range = heights.get_range();
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> i) {
      // The walk is given the point's own index rather than its position within the launch.
      const std::uint32_t index = indices[first + i[0]];
      std::uint32_t* cells = pointer_of(counts);
      const walk_grid grid{pointer_of(surface), static_cast<std::int64_t>(range[0]),
                           static_cast<std::int64_t>(range[1])};
      // Visits are addressed row-major with the column count of heights, so visits must have the
      // same range.
      flow_walk(grid, pointer_of(table), starts[index], index, seed, steps,
                [&](std::size_t row, std::size_t column) { count_visit(cells[row * range[1] + column]); });
    });
  });
}

}  // namespace flow
