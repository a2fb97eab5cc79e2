// MeshRasterizer::render: the two-pass cell rasterization, every cell taking all its values from one triangle.
#include "cell_rasterization.hpp"
#include "cell_winner.hpp"
#include "kernels/device_atomic.hpp"
#include "mesh_rasterizer.hpp"

namespace {

using namespace mesh_rasterizer;

// Draws the rasterizer's triangles under limit into a scratch grid of keys that start as unclaimed:
// offer(key cell, cell index, height, triangle) combines a candidate atomically. Then one pass hands every
// claimed cell to settle(cell index, key), so that a cell's values never mix triangles. Nothing happens for no
// triangles. Returns when all its work has finished.
template <typename Offer, typename Settle>
void draw_through_cell_keys(MeshRasterizer& rasterizer, std::uint32_t limit, std::uint64_t unclaimed,
                            const Offer& offer, const Settle& settle) {
  const std::uint32_t n = static_cast<std::uint32_t>((*rasterizer.triangles)->count());
  if (n == 0) return;
  sycl::queue& q = rasterizer.q;
  const std::int32_t width = rasterizer.params->width, height = rasterizer.params->height;
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  usm_ptr<std::uint64_t, 1> keys(cells, q);
  std::uint64_t* const key = keys->data;
  q.fill(key, unclaimed, cells);
  draw_triangle_cells(q, (*rasterizer.vertices)->data, (*rasterizer.triangles)->data, n, limit, width, height,
                      [=](std::int64_t c, float h, std::uint32_t t) { offer(key[c], c, h, t); });
  q.parallel_for(sycl::range<1>(cells), [=](sycl::id<1> c) {
    const std::uint64_t k = key[c];
    if (k != unclaimed) settle(c[0], k);
  });
  // The release of the keys waits for the pass.
}

// The lowest covering index owns the cell.
constexpr auto offer_ownership = [](std::uint64_t& key, std::int64_t, float h, std::uint32_t t) {
  kernels::device_atomic<std::uint64_t>(key).fetch_min(owner_key(h, t));
};

// Stores the owner's height and id into cell c; returns the owner.
inline std::uint32_t settle_owner(float* heights, float* ids, std::size_t c, std::uint64_t key) {
  const std::uint32_t t = owner_triangle(key);
  heights[c] = owner_height(key);
  ids[c] = triangle_id(t);
  return t;
}

}  // namespace

template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
void MeshRasterizer::render(float max_side) {
  static_assert(write_heights && !write_triangle_ids && (keep_maximum || random_ids),
                "the renders of the heights, with ids where they store plainly");
  float* const height_cell = heights->data;
  float* const id_cell = ids->data;
  if constexpr (keep_maximum) {
    const float* const prior = height_cell;
    draw_through_cell_keys(
        *this, cell_limit(max_side), no_winner,
        [=](std::uint64_t& key, std::int64_t c, float h, std::uint32_t t) {
          if (!(h > prior[c])) return;
          kernels::device_atomic<std::uint64_t>(key).fetch_max(winner_key(h, t));
        },
        [=](std::size_t c, std::uint64_t key) {
          height_cell[c] = winner_height(key);
          if constexpr (random_ids) id_cell[c] = triangle_id(winner_triangle(key));
        });
  } else {
    draw_through_cell_keys(*this, cell_limit(max_side), no_owner, offer_ownership,
                           [=](std::size_t c, std::uint64_t key) { settle_owner(height_cell, id_cell, c, key); });
  }
}

template void MeshRasterizer::render<true, true, true, false>(float);
template void MeshRasterizer::render<true, false, true, false>(float);
template void MeshRasterizer::render<false, true, true, false>(float);

void MeshRasterizer::render(float* a, float* b, float* c, sycl::float3* triples) {
  float* const height_cell = heights->data;
  float* const id_cell = ids->data;
  draw_through_cell_keys(*this, no_cell_limit, no_owner, offer_ownership, [=](std::size_t k, std::uint64_t key) {
    const std::uint32_t t = settle_owner(height_cell, id_cell, k, key);
    a[k] = triples[t].x();
    b[k] = triples[t].y();
    c[k] = triples[t].z();
  });
}
