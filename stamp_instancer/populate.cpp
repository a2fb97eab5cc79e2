#include "populate.hpp"

#include <cstdint>

#include "base_height.hpp"
#include "stamping.hpp"

namespace stamp_instancer {

void populate(sycl::queue& queue, float* heights, float* ids, const float* atlas, Instance* instances,
              const Parameters& params) {
  const std::int64_t instance_count = params.instance_count;
  if (instance_count == 0) return;
  const std::int64_t width = params.width, height = params.height;
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(instance_count)), [=](sycl::id<1> i) {
    Instance& instance = instances[i[0]];
    instance.z = base_height(instance, heights, width, height);
  });
  // A band of rows per work-item, each walking the instances in index order: equal values keep the lowest index
  // without atomics, and a band's cells stay in the caches.
  const stamp_layout layout = stamp_layout::of(params);
  const row_bands bands = row_bands::of(height);
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(bands.count)), [=](sycl::id<1> band) {
    stamp_band(layout, bands, static_cast<std::int64_t>(band[0]), instances, instance_count, atlas, heights, ids);
  });
}

}  // namespace stamp_instancer
