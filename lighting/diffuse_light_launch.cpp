/*
 * Runs the diffuse-light kernel as one work item per row of the diffuse grid, each applying the
 * vectorised row loop to that row's normals.
 */
#include "diffuse_light_launch.hpp"

#include <cstdint>

#include "diffuse_light.hpp"
#include "kernels/accessor_pointer.hpp"

namespace lighting {

void compute_diffuse_light(const Parameters& params, sycl::buffer<sycl::float3, 2>& normals,
                           sycl::buffer<float, 2>& diffuse, sycl::queue& queue) {
  const light_vector light = light_of(params);
  const sycl::range<2> range = diffuse.get_range();
  const auto columns = static_cast<std::int64_t>(range[1]);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor out{diffuse, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    cgh.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> id) {
      // columns comes from diffuse alone, so normals must have the same range; row is the flat
      // offset of the row's first cell in both grids.
      const auto row = static_cast<std::int64_t>(id[0]) * columns;
      diffuse_light_row(kernels::pointer_of(normal) + row, kernels::pointer_of(out) + row, columns, light);
    });
  });
}

}  // namespace lighting
