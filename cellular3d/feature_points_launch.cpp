#include "feature_points_launch.hpp"

#include <algorithm>
#include <cstddef>

namespace cellular3d {

template <typename Draws>
void launch_feature_points(sycl::queue& queue, const feature_inputs& in, std::int32_t cz, sycl::float3* points,
                           float* weights, float* values) {
  // One item per group of lattice rows of one y at consecutive levels, which share the hashes of their columns;
  // all levels of one y after another: the points of a y lie over the same few rows of the terrain, which then
  // stay in the caches.
  constexpr std::int32_t group_levels = 8;
  const std::int32_t groups = (cz + group_levels - 1) / group_levels;
  const auto items = static_cast<std::size_t>(in.cy) * static_cast<std::size_t>(groups);
  queue.parallel_for(sycl::range<1>(items), [=](sycl::item<1> group) {
    const auto yi = static_cast<std::int32_t>(group[0] / static_cast<std::size_t>(groups));
    const std::int32_t z_first = static_cast<std::int32_t>(group[0] % static_cast<std::size_t>(groups)) * group_levels;
    feature_rows<Draws>(yi, z_first, std::min(z_first + group_levels, cz), in, points, weights, values);
  });
}

template void launch_feature_points<lcg_draws>(sycl::queue&, const feature_inputs&, std::int32_t, sycl::float3*, float*,
                                               float*);
template void launch_feature_points<xorshift_draws>(sycl::queue&, const feature_inputs&, std::int32_t, sycl::float3*,
                                                    float*, float*);

}  // namespace cellular3d
