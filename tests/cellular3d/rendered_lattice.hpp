// A whole render on the processor, with the lattice it made kept for the tests' own evaluations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "cellular3d/cellular3d.hpp"
#include "cellular3d/feature_points.hpp"
#include "hand_lattice.hpp"
#include "tests/support/frame_fixture.hpp"

namespace cellular3d {

// A record of the given size and jitter over extents 1 at 16 cells per unit, 8 lattice levels per height unit,
// with the xorshift generator.
inline Parameters surface_record(std::int32_t width, std::int32_t height, float jitter, float mask_strength) {
  return {.width = width,
          .height = height,
          .frequency = 16.0f,
          .mask_strength = mask_strength,
          .extent_x = 1.0f,
          .extent_y = 1.0f,
          .height_range = 0.5f,
          .jitter_x = jitter,
          .jitter_y = jitter,
          .jitter_z = jitter,
          .seed = 17,
          .world_size = 1.0f,
          .z_stretch = 1.0f,
          .generator = 1};
}

struct rendered_lattice {
  Parameters params;
  hand_lattice lattice;  // the render's points, weights and values, with its column tops
  surface_result surface;
  float cells_per_pixel_x, cells_per_pixel_y, uz;

  surface_lattice view() const { return lattice.view(uz); }
};

// Renders over the terrain (and mask) on the processor's queue; the record needs no lowering of its frequency.
// The lattice leaves out the levels that a terrain no higher than terrain_top leaves empty.
inline rendered_lattice render_on_processor(const Parameters& params, const std::vector<float>& terrain,
                                            const float* mask = nullptr,
                                            float terrain_top = std::numeric_limits<float>::infinity()) {
  sycl::queue queue = test_support::library_queue();
  Cellular3D module(queue, params, do_nothing_callbacks, terrain_top);
  const auto [cx, cy, cz] = module.cell_count;
  rendered_lattice r{params,
                     hand_lattice(cx, cy, cz),
                     {terrain, std::vector<float>(terrain.size(), -1.0f)},
                     module.cell_scale.x(),
                     module.cell_scale.y(),
                     module.inv_cell_scale.z()};
  module.render(r.surface.heights.data(), r.surface.ids.data(), mask);
  queue.wait();
  const std::size_t cells = r.lattice.cells();
  std::copy_n((*module.points)->data, cells, r.lattice.points.begin());
  std::copy_n((*module.weights)->data, cells, r.lattice.weights.begin());
  std::copy_n((*module.values)->data, cells, r.lattice.values.begin());
  r.lattice.scan_columns();
  return r;
}

// The render over the whole lattice of the record (the frequency the run takes) and terrain, every column made
// whether a pixel reaches it or not: each cell from the cell function, the surface from the kernel's per-block
// function over a lattice laid out as the whole of it.
inline surface_result whole_lattice_render(const Parameters& params, const std::vector<float>& terrain,
                                           const float* mask, float terrain_top) {
  const lattice_shape shape = shape_of(params, terrain_top);
  hand_lattice lattice(static_cast<std::int32_t>(shape.cell_count[0]), static_cast<std::int32_t>(shape.cell_count[1]),
                       static_cast<std::int32_t>(shape.cell_count[2]));
  const float ux = 1.0f / shape.cell_scale[0], uy = 1.0f / shape.cell_scale[1], uz = 1.0f / shape.cell_scale[2];
  const feature_inputs in{.seed = params.seed,
                          .jitter_x = params.jitter_x,
                          .jitter_y = params.jitter_y,
                          .jitter_z = params.jitter_z,
                          .ux = ux,
                          .uy = uy,
                          .uz = uz,
                          .width = params.width,
                          .height = params.height,
                          .mask_strength = params.mask_strength,
                          .heights = terrain.data(),
                          .mask = mask};
  for (std::int32_t z = -2; z < lattice.cz - 2; ++z)
    for (std::int32_t y = -2; y < lattice.cy - 2; ++y)
      for (std::int32_t x = -2; x < lattice.cx - 2; ++x) {
        const feature_cell cell = params.generator != 0 ? feature_cell_of<xorshift_draws>(x, y, z, in)
                                                        : feature_cell_of<lcg_draws>(x, y, z, in);
        lattice.point(x, y, z) = cell.point;
        lattice.fill(x, y, z, cell.weight, cell.value);
      }
  return top_surface_on_host(lattice, params.width, params.height, shape.cell_scale[0], shape.cell_scale[1], uz);
}

}  // namespace cellular3d
