#include "feature_points_launch.hpp"

#include <cstddef>

namespace cellular3d {

template <typename Draws>
void launch_feature_points(sycl::queue& queue, const feature_inputs& in, std::int32_t cz, sycl::float3* points,
                           float* weights, float* values) {
  // One row of items per lattice row, all levels of one y after another: the points of a y lie over the same few
  // rows of the terrain, which then stay in the caches.
  const sycl::range<2> rows_by_cells(static_cast<std::size_t>(in.cy) * static_cast<std::size_t>(cz),
                                     static_cast<std::size_t>(in.cx));
  queue.parallel_for(rows_by_cells, [=](sycl::item<2> item) __attribute__((always_inline)) {
    const auto yi = static_cast<std::int32_t>(item[0] / static_cast<std::size_t>(cz));
    const auto zi = static_cast<std::int32_t>(item[0] % static_cast<std::size_t>(cz));
    const auto xi = static_cast<std::int32_t>(item[1]);
    const feature_cell cell = feature_cell_of<Draws>(xi, yi, zi, in);
    const std::size_t i =
        (static_cast<std::size_t>(zi) * static_cast<std::size_t>(in.cy) + static_cast<std::size_t>(yi)) *
            static_cast<std::size_t>(in.cx) +
        static_cast<std::size_t>(xi);
    points[i] = cell.point;
    weights[i] = cell.weight;
    values[i] = cell.value;
  });
}

template void launch_feature_points<lcg_draws>(sycl::queue&, const feature_inputs&, std::int32_t, sycl::float3*,
                                               float*, float*);
template void launch_feature_points<xorshift_draws>(sycl::queue&, const feature_inputs&, std::int32_t,
                                                    sycl::float3*, float*, float*);

}  // namespace cellular3d
