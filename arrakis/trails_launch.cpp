#include "trails_launch.hpp"

#include "kernels/device_atomic.hpp"
#include "trails.hpp"

namespace arrakis {

void deposit_trails(sycl::queue& queue, std::int32_t width, std::int32_t height, const float* wind_x,
                    const float* wind_y, float* trails) {
  const std::uint64_t walkers = trail_walk::walker_count(width, height);
  if (walkers == 0 || width < 2 || height < 2) return;
  const trail_walk walk = trail_walk::of_size(width, height);
  queue.parallel_for(sycl::range<1>(walkers), [=](sycl::id<1> id) {
    walk_trail(static_cast<std::uint32_t>(id[0]), walk, wind_x, wind_y, [&](std::int64_t offset, float value) {
      kernels::device_atomic<float>(trails[offset]).fetch_add(value);
    });
  });
}

}  // namespace arrakis
