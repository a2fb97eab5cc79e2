#include "populate.hpp"

#include <cstddef>
#include <cstdint>

#include "base_height.hpp"
#include "frame/usm_ptr.hpp"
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

void populate_caller_arrays(sycl::queue& queue, float* heights, float* ids, const float* atlas, Instance* instances,
                            const Parameters& params) {
  // Released in the reverse order, also when an exception ends the run, so that what the kernels wrote reaches
  // the caller's grids.
  const sycl::range<2> grid(params.height, params.width);
  const usm_ptr<float, 2> height_grid(grid, queue, heights, true, true);
  const usm_ptr<float, 2> id_grid(grid, queue, ids, true, true);
  const usm_ptr<Instance, 1> instance_array(static_cast<std::size_t>(params.instance_count), queue, instances, false,
                                            true);
  const usm_ptr<float, 2> atlas_grid(sycl::range<2>(params.atlas_height, params.atlas_width), queue,
                                     const_cast<float*>(atlas), false, true);
  populate(queue, height_grid->data, id_grid->data, atlas_grid->data, instance_array->data, params);
}

}  // namespace stamp_instancer
