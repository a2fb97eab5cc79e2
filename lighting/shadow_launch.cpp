/*
 * Runs the shadow pass in two stages on one queue. submit_direction_sweeps launches the per-sample
 * sweeps, each building a shadow_pass over the heights and the photon map. An element-wise kernel
 * then turns each cell's count into its lit fraction and resets the count.
 */
#include "shadow_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "shadow_sweep.hpp"
#include "sweep_launch.hpp"

namespace lighting {

void launch_shadows(sycl::queue& queue, const Parameters& params, sycl::buffer<float, 2>& heights,
                    sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<sycl::float3>& directions,
                    sycl::buffer<sycl::float2>& offsets, std::int32_t count, sycl::buffer<float, 2>& shadow) {
  const std::int32_t side = params.width;
  const float ratio = cell_height_ratio(params);
  // For example, with count 7, a cell that all seven samples reach gets 7 × (1/7) = 1.
  const float per_sample = 1.0f / static_cast<float>(count);
  submit_direction_sweeps<shadow_line_block>(queue, side, directions, offsets, count, 1, [&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor lit{photon_map, cgh, sycl::read_write};
    return [=](const sycl::float3&, std::int32_t, std::int32_t) {
      return shadow_pass{{kernels::pointer_of(height), kernels::pointer_of(lit), side}, ratio};
    };
  });
  queue.submit([&](sycl::handler& cgh) {
    // This accessor also writes photon_map, which orders the conversion after the sweeps that fill
    // it.
    const sycl::accessor lit{photon_map, cgh, sycl::read_write};
    const sycl::accessor fraction{shadow, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(shadow.get_range(),
                     [=](sycl::id<2> cell) { fraction[cell] = take_lit_fraction(lit[cell], per_sample); });
  });
}

}  // namespace lighting
