/*
 * Finds the axis-aligned bounds of a vertex array on the device with six SYCL reductions, a
 * minimum and a maximum for each axis, and returns them to the host.
 */
#include "bounding_box.hpp"

namespace mesh_rasterizer {

bounding_box compute_bounding_box(usm_ptr<sycl::float3, 1>& vertices, sycl::queue& queue) {
  const std::size_t n = vertices->count();
  // With no vertices, no kernel runs and the box is value-initialised.
  if (n == 0) return {};
  constexpr float largest = 3.4028235e38f;
  // Each minimum starts at the largest finite float and each maximum at its negation, so the first
  // vertex replaces both.
  float limits[6] = {largest, -largest, largest, -largest, largest, -largest};
  {
    // The limits are read only after this block closes, once the kernel has been waited on.
    usm_ptr<float, 1> cells(6, queue, limits, true, true);
    float* const cell = cells->data;
    const sycl::float3* const vertex = vertices->data;
    queue
        .submit([&](sycl::handler& cgh) {
          cgh.parallel_for(
              sycl::range<1>(n), sycl::reduction(cell + 0, sycl::minimum<float>()),
              sycl::reduction(cell + 1, sycl::maximum<float>()), sycl::reduction(cell + 2, sycl::minimum<float>()),
              sycl::reduction(cell + 3, sycl::maximum<float>()), sycl::reduction(cell + 4, sycl::minimum<float>()),
              sycl::reduction(cell + 5, sycl::maximum<float>()),
              [=](sycl::id<1> i, auto& min_x, auto& max_x, auto& min_y, auto& max_y, auto& min_z, auto& max_z) {
                const sycl::float3 v = vertex[i];
                min_x.combine(v.x());
                max_x.combine(v.x());
                min_y.combine(v.y());
                max_y.combine(v.y());
                min_z.combine(v.z());
                max_z.combine(v.z());
              });
        })
        .wait();
  }
  // The limits are in x, y, z order, with each minimum before its maximum.
  return {limits[0], limits[1], limits[2], limits[3], limits[4], limits[5]};
}

}  // namespace mesh_rasterizer
