#include "global_normals.hpp"

#include <cstdint>

namespace mesh_rasterizer {

void write_global_normals(usm_ptr<float, 2>& heights, usm_ptr<sycl::float3, 2>& normals, const Parameters& params) {
  const sycl::range<2> range = heights->range;
  const auto rows = static_cast<std::int64_t>(range[0]), columns = static_cast<std::int64_t>(range[1]);
  const float normal_z = normal_z_of(range[1], params.height_ratio);
  const float* const height = heights->data;
  sycl::float3* const normal = normals->data;
  heights->queue.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> item) {
    const auto r = static_cast<std::int64_t>(item[0]);
    const stencils::clamped_rows grid(height, r, rows, columns);
    sycl::float3* const out = normal + r * columns;
    for (std::int64_t c = 0; c < columns; ++c)
      out[c] = global_normal(stencils::window_at(grid, c > 0 ? c - 1 : 0, c, c + 1 < columns ? c + 1 : c), normal_z);
  });
}

usm_ptr<sycl::float3, 2> compute_global_normals(usm_ptr<float, 2>& heights, Parameters params) {
  usm_ptr<sycl::float3, 2> normals(heights->range, heights->queue);
  write_global_normals(heights, normals, params);
  return normals;
}

}  // namespace mesh_rasterizer
