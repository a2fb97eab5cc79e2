#include "feature_points_launch.hpp"

#include <cstddef>

namespace cellular3d {

template <typename Draws>
void launch_feature_points(sycl::queue& queue, const feature_inputs& in, std::int32_t cz, sycl::float3* points,
                           float* weights, float* values) {
  // One row of items per lattice row (z, y), so that the division into coordinates is made once a row.
  const sycl::range<2> cells(static_cast<std::size_t>(cz) * static_cast<std::size_t>(in.cy),
                             static_cast<std::size_t>(in.cx));
  queue.parallel_for(cells, [=](sycl::item<2> item) {
    const auto row = static_cast<std::int32_t>(item[0]);
    const auto xi = static_cast<std::int32_t>(item[1]);
    const feature_cell cell = feature_cell_of<Draws>(row, xi, in);
    const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(in.cx) + static_cast<std::size_t>(xi);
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
