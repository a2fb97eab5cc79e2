#include "shadow_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "shadow_sweep.hpp"

namespace lighting {

void launch_shadows(sycl::queue& queue, const Parameters& params, sycl::buffer<float, 2>& heights,
                    sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<sycl::float3>& directions,
                    sycl::buffer<sycl::float2>& offsets, std::int32_t count, sycl::buffer<float, 2>& shadow) {
  const std::int32_t side = params.width;
  const float cell_height_ratio = params.extent / (static_cast<float>(side) * params.height_scale);
  const float per_sample = 1.0f / static_cast<float>(count);
  const std::size_t blocks = side < 1 ? 0 : (std::size_t(side) + shadow_line_block - 1) / shadow_line_block;
  for (std::int32_t sample = 0; sample < count; ++sample) {
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor height{heights, cgh, sycl::read_only};
      const sycl::accessor lit{photon_map, cgh, sycl::read_write};
      const sycl::accessor direction{directions, cgh, sycl::read_only};
      const sycl::accessor offset{offsets, cgh, sycl::read_only};
      cgh.parallel_for(sycl::range<1>(blocks), [=](sycl::id<1> block) {
        const auto first_line = static_cast<std::int32_t>(block[0]) * shadow_line_block;
        const shadow_grids grids{kernels::pointer_of(height), kernels::pointer_of(lit), side};
        trace_shadow_lines(grids, direction[sample], offset[sample], cell_height_ratio, first_line,
                           sycl::min(shadow_line_block, side - first_line));
      });
    });
  }
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor lit{photon_map, cgh, sycl::read_write};
    const sycl::accessor fraction{shadow, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(shadow.get_range(),
                     [=](sycl::id<2> cell) { fraction[cell] = take_lit_fraction(lit[cell], per_sample); });
  });
}

}  // namespace lighting
