/*
 * Deposits wind trails: walkers add tent-weighted splats into a zeroed int64 grid through
 * add_units, and a second kernel converts those sums to floats in trails.
 */
#include "trails_launch.hpp"

#include <cstddef>

#include "frame/usm_ptr.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "trails.hpp"

namespace arrakis {

void deposit_trails(sycl::queue& queue, std::int32_t width, std::int32_t height, const float* wind_x,
                    const float* wind_y, float* trails) {
  const auto size = sycl::range<2>(static_cast<std::size_t>(height), static_cast<std::size_t>(width));
  const std::uint64_t walkers = trail_walk::walker_count(width, height);
  // A 16 x 15 grid has 240 cells and so no walker; trails is then zero-filled and waited for.
  if (walkers == 0 || width < 2 || height < 2) {
    queue.fill(trails, 0.0f, size.size()).wait();
    return;
  }
  const trail_walk walk = trail_walk::of_size(width, height);
  // A weight stays below 1, and each step of a walker adds to four different cells.
  const kernels::fixed_point_scale scale = kernels::fixed_point_scale::for_terms(1.0f, walkers * walk.steps);
  const usm_ptr<std::int64_t, 2> sums(size, queue);
  std::int64_t* const sum = sums->data;
  queue.fill(sum, std::int64_t{0}, size.size());
  queue.parallel_for(sycl::range<1>(walkers), [=](sycl::id<1> id) {
    walk_trail(static_cast<std::uint32_t>(id[0]), walk, wind_x, wind_y,
               [&](std::int64_t offset, float value) { kernels::add_units(sum[offset], scale.units_of(value)); });
  });
  queue.parallel_for(sycl::range<1>(size.size()), [=](sycl::id<1> i) { trails[i] = scale.value_of(sum[i]); });
  // The wait comes before sums leaves scope, so neither kernel still uses it then.
  queue.wait();
}

}  // namespace arrakis
