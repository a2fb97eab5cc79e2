#include "global_normals.hpp"

#include <cstdint>

namespace mesh_rasterizer {

namespace {

// The normals of heights by normal_of(window, normal_z), row by row; the kernel is submitted, not waited for.
template <typename Normal>
void write_normals(usm_ptr<float, 2>& heights, usm_ptr<sycl::float3, 2>& normals, float normal_z, Normal normal_of) {
  const sycl::range<2> range = heights->range;
  const auto rows = static_cast<std::int64_t>(range[0]), columns = static_cast<std::int64_t>(range[1]);
  const float* const height = heights->data;
  sycl::float3* const normal = normals->data;
  heights->queue.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> item) {
    const auto r = static_cast<std::int64_t>(item[0]);
    const stencils::clamped_rows grid(height, r, rows, columns);
    sycl::float3* const out = normal + r * columns;
    // A stretch of the row at a time into three plain arrays, whose loop over the columns off the grid's edge
    // vectorises, then into the vectors.
    constexpr std::int64_t stretch = 256;
    float x[stretch], y[stretch], z[stretch];
    const auto put = [&](std::int64_t k, const sycl::float3& n) { x[k] = n.x(), y[k] = n.y(), z[k] = n.z(); };
    for (std::int64_t first = 0; first < columns; first += stretch) {
      const std::int64_t end = first + stretch < columns ? first + stretch : columns;
      const std::int64_t inner_begin = first > 0 ? first : 1, inner_end = end < columns - 1 ? end : columns - 1;
      if (first == 0) put(0, normal_of(stencils::window_at(grid, 0, 0, columns > 1 ? 1 : 0), normal_z));
      for (std::int64_t c = inner_begin; c < inner_end; ++c)
        put(c - first, normal_of(stencils::window_at(grid, c - 1, c, c + 1), normal_z));
      const std::int64_t last = columns - 1;
      if (end == columns && last > 0)
        put(last - first, normal_of(stencils::window_at(grid, last - 1, last, last), normal_z));
      for (std::int64_t c = first; c < end; ++c) out[c] = sycl::float3(x[c - first], y[c - first], z[c - first]);
    }
  });
}

}  // namespace

void write_global_normals(usm_ptr<float, 2>& heights, usm_ptr<sycl::float3, 2>& normals, const Parameters& params) {
  const float normal_z = normal_z_of(heights->range[1], params.height_ratio);
  // The careful division would slow the vector loop: only the rare height ratios whose normal_z's square leaves
  // the float range take it.
  if (plain_division_keeps_normals(normal_z))
    write_normals(heights, normals, normal_z, [](const stencils::window& h, float z) { return global_normal(h, z); });
  else
    write_normals(heights, normals, normal_z,
                  [](const stencils::window& h, float z) { return global_normal_at_any_scale(h, z); });
}

usm_ptr<sycl::float3, 2> compute_global_normals(usm_ptr<float, 2>& heights, Parameters params) {
  usm_ptr<sycl::float3, 2> normals(heights->range, heights->queue);
  write_global_normals(heights, normals, params);
  return normals;
}

}  // namespace mesh_rasterizer
