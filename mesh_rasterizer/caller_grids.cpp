#include "caller_grids.hpp"

#include <cmath>
#include <cstdint>

#include "resampling/box.hpp"

namespace mesh_rasterizer {

namespace {

// The grid halved by the means of its 2 x 2 blocks, as halved_within_range forms them; where that sum
// leaves the float range, the sum of the quarters instead, which lies between the block's least and greatest
// value. An absent grid (null data) is returned as itself. Nothing waits.
usm_ptr<float, 2> halved_within_range(usm_ptr<float, 2>& source) {
  if (source->data == nullptr) return source;
  usm_ptr<float, 2> destination(sycl::range<2>(source->range[0] / 2, source->range[1] / 2), source->queue);
  const float* in = source->data;
  float* out = destination->data;
  const std::int64_t in_w = static_cast<std::int64_t>(source->range[1]);
  const std::int64_t out_w = static_cast<std::int64_t>(destination->range[1]);
  source->queue.parallel_for(destination->range, [=](sycl::id<2> cell) {
    const std::int64_t y = static_cast<std::int64_t>(cell[0]), x = static_cast<std::int64_t>(cell[1]);
    const std::int64_t i = 2 * y * in_w + 2 * x;
    const float a = in[i + 1], b = in[i], c = in[i + in_w], d = in[i + in_w + 1];
    const float mean = (((a + b) + c) + d) * 0.25f;
    out[y * out_w + x] = std::isfinite(mean) ? mean : ((0.25f * a + 0.25f * b) + 0.25f * c) + 0.25f * d;
  });
  return destination;
}

}  // namespace

void draw_over_caller_grids(sycl::queue& queue, float* heights, float* ids, sycl::range<2> range, bool supersample,
                            const Parameters& params, MeshRasterizer::vertex_array& vertices,
                            MeshRasterizer::triangle_array& triangles, const Callbacks& callbacks,
                            void (*draw)(MeshRasterizer&)) {
  usm_ptr<float, 2> height_grid(range, queue, heights, true, true);
  usm_ptr<float, 2> id_grid(range, queue, ids, true, true);
  if (supersample) {
    // The doubled grids replace these, which must then write nothing back.
    height_grid->host = nullptr;
    id_grid->host = nullptr;
    height_grid = resampling::upsample_box(height_grid);
    id_grid = resampling::upsample_box(id_grid);
  }
  Parameters record_copy = params;
  const Callbacks callbacks_copy = callbacks;
  MeshRasterizer rasterizer(queue, height_grid, id_grid, record_copy, vertices, triangles, false, callbacks_copy);
  draw(rasterizer);
  if (supersample) {
    height_grid = halved_within_range(height_grid);
    height_grid->host = heights;
    if (ids != nullptr) {
      id_grid = halved_within_range(id_grid);
      id_grid->host = ids;
    }
  }
}

}  // namespace mesh_rasterizer
