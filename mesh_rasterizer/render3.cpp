// The per-triangle renders: one work-item per triangle on a CPU device, one work-group per triangle elsewhere.
#include <algorithm>

#include "kernels/device_atomic.hpp"
#include "mesh_rasterizer.hpp"
#include "triangle_rasterization.hpp"

namespace {

// On a CPU device a triangle whose box holds more cells than this would keep one thread busy while the others
// idle: it is set aside and drawn by band_count work-items, one band of interleaved rows each. At most
// large_capacity triangles are set aside; any further ones are drawn whole. The heights take the maximum and the
// indices the minimum, so any split gives the same grids.
constexpr std::uint64_t large_box = 4096;
constexpr std::uint32_t band_count = 256;
constexpr std::uint32_t large_capacity = 256;

template <bool keep_maximum, bool write_heights, bool write_triangle_ids>
mesh_rasterizer::triangle_pass<keep_maximum, write_heights, write_triangle_ids> pass_of(const MeshRasterizer& r) {
  return {(*r.triangles)->data, (*r.vertices)->data, r.params->width,
          r.params->height,     r.heights->data,     r.triangle_index->data};
}

}  // namespace

template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
void MeshRasterizer::render3_cpu() {
  static_assert(!random_ids, "the per-triangle renders leave the id grid alone");
  const std::size_t n = (*triangles)->count();
  if (n == 0) return;
  const auto pass = pass_of<keep_maximum, write_heights, write_triangle_ids>(*this);
  // The count of the triangles set aside, then their indices.
  usm_ptr<std::uint32_t, 1> large(large_capacity + 1, q);
  std::uint32_t* const set_aside = large->data;
  q.fill(set_aside, 0u, 1);
  q.parallel_for(sycl::range<1>(n), [=](sycl::id<1> item) {
    const auto t = static_cast<std::uint32_t>(item[0]);
    const mesh_rasterizer::boxed_triangle drawn = pass.triangle(t);
    if (drawn.box.cells() > large_box) {
      const std::uint32_t slot = kernels::device_atomic<std::uint32_t>(set_aside[0]).fetch_add(1u);
      if (slot < large_capacity) {
        set_aside[1 + slot] = t;
        return;
      }
    }
    pass.draw_rows(drawn, t, 0, 1);
  });
  std::uint32_t count = 0;
  q.memcpy(&count, set_aside, sizeof count).wait();
  count = std::min(count, large_capacity);
  if (count == 0) return;
  q.parallel_for(sycl::range<1>(std::size_t{count} * band_count), [=](sycl::id<1> item) {
    const std::uint32_t t = set_aside[1 + item[0] / band_count];
    pass.draw_rows(pass.triangle(t), t, static_cast<std::int32_t>(item[0] % band_count), band_count);
  });
}

template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
void MeshRasterizer::render3() {
  static_assert(!random_ids, "the per-triangle renders leave the id grid alone");
  // A group as wide as the device's widest sub-group; a device that reports none gets groups of one item.
  const std::vector<std::size_t> sizes = q.get_device().get_info<sycl::info::device::sub_group_sizes>();
  const std::uint32_t group_size = sizes.empty() || sizes.back() == 0 ? 1u : static_cast<std::uint32_t>(sizes.back());
  const std::size_t n = (*triangles)->count();
  if (n == 0) return;
  const auto pass = pass_of<keep_maximum, write_heights, write_triangle_ids>(*this);
  const sycl::nd_range<1> groups(sycl::range<1>(n * group_size), sycl::range<1>(group_size));
  q.parallel_for(groups, [=](sycl::nd_item<1> item) {
    const auto t = static_cast<std::uint32_t>(item.get_group(0));
    const mesh_rasterizer::boxed_triangle drawn = pass.triangle(t);
    const std::uint64_t cells = drawn.box.cells();
    const std::uint32_t columns = drawn.box.columns();
    // Neighbouring items take neighbouring cells of a row.
    for (std::uint64_t k = item.get_local_id(0); k < cells; k += group_size)
      pass.draw_cell(drawn, t, drawn.box.x0 + static_cast<std::int32_t>(k % columns),
                     drawn.box.y0 + static_cast<std::int32_t>(k / columns));
  });
}

template void MeshRasterizer::render3_cpu<true, false, true, false>();
template void MeshRasterizer::render3_cpu<false, false, false, true>();
template void MeshRasterizer::render3<true, false, true, false>();
template void MeshRasterizer::render3<false, false, false, true>();

template <bool keep_maximum, bool random_ids, bool write_heights, bool write_triangle_ids>
void MeshRasterizer::render3_for_device() {
  if (q.get_device().is_cpu())
    render3_cpu<keep_maximum, random_ids, write_heights, write_triangle_ids>();
  else
    render3<keep_maximum, random_ids, write_heights, write_triangle_ids>();
}

template void MeshRasterizer::render3_for_device<true, false, true, false>();
template void MeshRasterizer::render3_for_device<false, false, false, true>();
