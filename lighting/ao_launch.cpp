#include "ao_launch.hpp"

#include "ao_sweep.hpp"
#include "kernels/accessor_pointer.hpp"
#include "sweep_launch.hpp"

namespace lighting {

void raytrace_ao(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                 sycl::buffer<float, 2>& occlusion, sycl::buffer<photon_sum, 2>& accumulator,
                 sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                 std::int32_t count, std::int32_t total) {
  const std::int32_t side = params.width;
  const float ratio = cell_height_ratio(params);
  const float per_unit = occlusion_per_unit(total);
  submit_direction_sweeps<ao_line_block>(queue, side, directions, offsets, count, [&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    const sycl::accessor sum{accumulator, cgh, sycl::read_write};
    return [=](const sycl::float3& direction) {
      const ao_grids grids{kernels::pointer_of(height), kernels::pointer_of(normal), kernels::pointer_of(sum), side};
      return ao_pass_of(grids, direction, ratio);
    };
  });
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sum{accumulator, cgh, sycl::read_only};
    const sycl::accessor result{occlusion, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(occlusion.get_range(),
                     [=](sycl::id<2> cell) { result[cell] = occlusion_of(sum[cell], per_unit); });
  });
}

}  // namespace lighting
