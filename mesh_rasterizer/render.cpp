// MeshRasterizer::render: the two-pass cell rasterization, keeping the highest surface per cell.
#include "cell_rasterization.hpp"
#include "cell_winner.hpp"
#include "kernels/device_atomic.hpp"
#include "mesh_rasterizer.hpp"

template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
void MeshRasterizer::render(float max_side) {
  using namespace mesh_rasterizer;
  static_assert(keep_maximum && write_heights && !write_triangle_ids, "the renders that keep the highest surface");
  const std::uint32_t n = static_cast<std::uint32_t>((*triangles)->count());
  if (n == 0) return;
  const std::int32_t width = params->width, height = params->height;
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The best candidate of every cell, gathered first and written in one pass, so that a cell's height and id
  // always name the same triangle.
  usm_ptr<std::uint64_t, 1> winners(cells, q);
  std::uint64_t* const winner = winners->data;
  q.fill(winner, no_winner, cells);
  const float* const prior = heights->data;
  draw_triangle_cells(q, (*vertices)->data, (*triangles)->data, n, cell_limit(max_side), width, height,
                      [=](std::int64_t c, float h, std::uint32_t t) {
                        if (!(h > prior[c])) return;
                        kernels::device_atomic<std::uint64_t>(winner[c]).fetch_max(winner_key(h, t));
                      });
  float* const height_cell = heights->data;
  float* const id_cell = ids->data;
  q.parallel_for(sycl::range<1>(cells), [=](sycl::id<1> c) {
    const std::uint64_t key = winner[c];
    if (key == no_winner) return;
    height_cell[c] = winner_height(key);
    if constexpr (random_ids) id_cell[c] = triangle_id(winner_triangle(key));
  });
  // The release of the winners waits for the pass.
}

template void MeshRasterizer::render<true, true, true, false>(float);
template void MeshRasterizer::render<true, false, true, false>(float);
