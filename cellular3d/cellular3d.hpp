// 3D cellular noise under a heightfield: a lattice of cells with one jittered feature point each, filled where the
// point lies below the terrain, and the top surface of the filled cells' Voronoi regions rendered into height and
// id grids.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "frame/usm_ptr.hpp"
#include "lattice_layout.hpp"
#include "parameters.hpp"

namespace cellular3d {

class Cellular3D : public ModuleBase {
 public:
  // Lays out the lattice for the record (whose frequency plan_run has taken; refusal() accepts it): the columns its
  // pixels reach, without the levels that a terrain no higher than terrain_top leaves empty and unread (layout_of),
  // and allocates its points, then its weights, then its values.
  Cellular3D(sycl::queue& queue, const Parameters& params, const Callbacks& callbacks,
             float terrain_top = std::numeric_limits<float>::infinity());

  // Over the caller's grids of params.height x params.width floats: reads heights as the terrain and the optional
  // mask, then writes the surface into heights and its cells' values into ids. render<0> makes the feature points
  // with lcg_draws, render<1> with xorshift_draws. Whatever was written reaches the caller's grids also when an
  // exception ends the render.
  template <int N>
  void render(float* heights, float* ids, const float* mask);
  // render<1> when the record's generator is not 0, else render<0>.
  void render(float* heights, float* ids, const float* mask);

  Parameters parameters;
  sycl::queue& q;
  lattice_layout layout;
  std::optional<usm_ptr<sycl::float3, 1>> points;  // in lattice units
  std::optional<usm_ptr<float, 1>> weights;        // 0: empty
  std::optional<usm_ptr<float, 1>> values;
  sycl::float3 cell_scale;      // lattice cells per pixel along x and y, per height unit along z
  sycl::float3 inv_cell_scale;  // pixels per cell along x and y, height units per cell along z
  sycl::float4 planar_scale;    // cell_scale.x, cell_scale.y, inv_cell_scale.x, inv_cell_scale.y
  std::array<std::pair<std::int32_t, std::int32_t>, 3> cell_bounds;  // first (-2) and last lattice coordinate
  std::array<std::int32_t, 3> cell_count;                            // cx, cy, cz: the slots along each axis
};

}  // namespace cellular3d
