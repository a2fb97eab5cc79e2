/*
 * Runs two passes over the lattice's columns on the queue. The first writes each column's top
 * filled level into column_top. The second reads that array to take the maximum over each 3 x 3
 * neighbourhood.
 */
#include "column_tops_launch.hpp"

#include <cstddef>

#include "column_tops.hpp"

namespace cellular3d {

void launch_column_tops(sycl::queue& queue, const float* weights, std::int32_t cx, std::int32_t cy, std::int32_t cz,
                        std::int32_t* column_top, std::int32_t* column_top_max) {
  const sycl::range<2> columns(static_cast<std::size_t>(cy), static_cast<std::size_t>(cx));
  queue.parallel_for(columns, [=](sycl::item<2> item) {
    // The range is (cy, cx), so item[0] is the row yi and item[1] the column xi.
    const auto yi = static_cast<std::int32_t>(item[0]), xi = static_cast<std::int32_t>(item[1]);
    column_top[static_cast<std::size_t>(yi) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(xi)] =
        column_top_of(weights, cx, cy, cz, yi, xi);
  });
  // Reads the column_top that the first kernel writes.
  queue.parallel_for(columns, [=](sycl::item<2> item) {
    const auto r = static_cast<std::int32_t>(item[0]), c = static_cast<std::int32_t>(item[1]);
    column_top_max[static_cast<std::size_t>(r) * static_cast<std::size_t>(cx) + static_cast<std::size_t>(c)] =
        column_top_max_of(column_top, cx, cy, r, c);
  });
}

}  // namespace cellular3d
