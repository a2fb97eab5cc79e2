#include "feature_points_launch.hpp"

#include <cstddef>

namespace cellular3d {

template <typename Draws>
void launch_feature_points(sycl::queue& queue, const feature_inputs& in, std::int32_t cz, sycl::float3* points,
                           float* weights, float* values) {
  // One item per lattice row, all levels of one y after another: the points of a y lie over the same few rows of
  // the terrain, which then stay in the caches.
  const auto levels = static_cast<std::size_t>(cz);
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(in.cy) * levels), [=](sycl::item<1> row) {
    feature_row<Draws>(static_cast<std::int32_t>(row[0] / levels), static_cast<std::int32_t>(row[0] % levels), in,
                       points, weights, values);
  });
}

template void launch_feature_points<lcg_draws>(sycl::queue&, const feature_inputs&, std::int32_t, sycl::float3*,
                                               float*, float*);
template void launch_feature_points<xorshift_draws>(sycl::queue&, const feature_inputs&, std::int32_t,
                                                    sycl::float3*, float*, float*);

}  // namespace cellular3d
