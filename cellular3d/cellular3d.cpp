/*
 * Builds the lattice for a render and runs it on the queue in three stages. First the
 * feature-point kernel fills the points, weights and values arrays. Then the column pass finds
 * each lattice column's top filled level and its 3 x 3 maximum. Last the top-surface kernel writes
 * heights and ids from them. The constructor derives the scales, counts and bounds from the layout
 * once and allocates the cell arrays, which every render reuses. The caller's grids and the
 * layout's vectors are wrapped in usm_ptr objects that live only for one call.
 */
#include "cellular3d.hpp"

#include <cstddef>
#include <type_traits>
#include <vector>

#include "column_tops_launch.hpp"
#include "feature_points_launch.hpp"
#include "top_surface_launch.hpp"

namespace cellular3d {

namespace {

// The lattice's lowest level coordinate: level slot 0 holds level -2, as feature_cells places slot
// zi at level zi - 2.
constexpr std::int32_t first_level = -2;

sycl::float3 reciprocals(const sycl::float3& v) { return {1.0f / v.x(), 1.0f / v.y(), 1.0f / v.z()}; }

// Front and back are the lowest and highest coordinates because layout_of fills x and y in rising
// order.
std::pair<std::int32_t, std::int32_t> bounds_of(const std::vector<std::int32_t>& coordinates) {
  return {coordinates.front(), coordinates.back()};
}

}  // namespace

Cellular3D::Cellular3D(sycl::queue& queue, const Parameters& params, const Callbacks& callbacks, float terrain_top)
    : ModuleBase(queue, callbacks, module_id::cellular3d),
      parameters(params),
      q(queue),
      layout(layout_of(params, terrain_top)) {
  cell_scale = {layout.cell_scale[0], layout.cell_scale[1], layout.cell_scale[2]};
  inv_cell_scale = reciprocals(cell_scale);
  // Only its x and y parts, the cell scales per pixel, are passed to the top surface.
  planar_scale = {cell_scale.x(), cell_scale.y(), inv_cell_scale.x(), inv_cell_scale.y()};
  cell_count = {static_cast<std::int32_t>(layout.x.size()), static_cast<std::int32_t>(layout.y.size()), layout.levels};
  // Along z the levels run from -2: with 5 levels the bounds are -2 and 2.
  cell_bounds = {bounds_of(layout.x), bounds_of(layout.y), {first_level, first_level + layout.levels - 1}};
  const std::size_t cells = layout.cells();
  // Each array has one entry per cell in slot order z, y, x, at index (zi * cy + yi) * cx + xi, as
  // feature_cells writes them.
  points.emplace(cells, queue);
  weights.emplace(cells, queue);
  values.emplace(cells, queue);
}

template <int N>
void Cellular3D::render(float* heights, float* ids, const float* mask) {
  using Draws = std::conditional_t<N == 0, lcg_draws, xorshift_draws>;
  const auto [cx, cy, cz] = cell_count;
  const sycl::range<2> pixels(static_cast<std::size_t>(parameters.height), static_cast<std::size_t>(parameters.width));
  const usm_ptr<float, 2> height_grid(pixels, q, heights, true, true);
  const usm_ptr<float, 2> id_grid(pixels, q, ids, true, true);
  // The mask is only read: it is never written back.
  const usm_ptr<float, 2> mask_grid(mask != nullptr ? pixels : sycl::range<2>(0, 0), q, const_cast<float*>(mask), false,
                                    true);
  // The kernels read each slot's lattice coordinate from these, so that a slot maps to its
  // coordinate rather than to its index.
  const usm_ptr<std::int32_t, 1> lattice_x(layout.x.size(), q, layout.x.data(), false, true);
  const usm_ptr<std::int32_t, 1> lattice_y(layout.y.size(), q, layout.y.data(), false, true);

  const feature_inputs inputs{cx,
                              cy,
                              parameters.seed,
                              parameters.jitter_x,
                              parameters.jitter_y,
                              parameters.jitter_z,
                              inv_cell_scale.x(),
                              inv_cell_scale.y(),
                              inv_cell_scale.z(),
                              parameters.width,
                              parameters.height,
                              parameters.mask_strength,
                              height_grid->data,
                              mask_grid->data,
                              lattice_x->data,
                              lattice_y->data};
  launch_feature_points<Draws>(q, inputs, cz, (*points)->data, (*weights)->data, (*values)->data);
  // launch_feature_points submits without waiting, so this wait completes the weights, points and
  // values before the column pass reads them.
  q.wait();

  const sycl::range<2> lattice_columns(static_cast<std::size_t>(cy), static_cast<std::size_t>(cx));
  // Each holds cy rows of cx entries, one per lattice column.
  const usm_ptr<std::int32_t, 2> column_top(lattice_columns, q), column_top_max(lattice_columns, q);
  const usm_ptr<pixel_span, 1> row_spans(layout.rows.size(), q, layout.rows.data(), false, true);
  const usm_ptr<pixel_span, 1> column_spans(layout.columns.size(), q, layout.columns.data(), false, true);

  launch_column_tops(q, (*weights)->data, cx, cy, cz, column_top->data, column_top_max->data);
  // cell_bounds[2].second is the highest level, for example 2 with 5 levels.
  const surface_lattice lattice{(*weights)->data,      (*points)->data,   (*values)->data, column_top_max->data, cx, cy,
                                cell_bounds[2].second, inv_cell_scale.z()};
  const surface_grids grids{height_grid->data, id_grid->data, parameters.width, planar_scale.x(), planar_scale.y()};
  // The rows and columns spans are the top surface's blocks, carrying the slots of their lattice
  // coordinates.
  launch_top_surface(q, lattice, grids, row_spans->data, layout.rows.size(), column_spans->data, layout.columns.size());
}

template void Cellular3D::render<0>(float*, float*, const float*);
template void Cellular3D::render<1>(float*, float*, const float*);

void Cellular3D::render(float* heights, float* ids, const float* mask) {
  // Any nonzero generator takes the xorshift draws, and 0 takes the LCG draws.
  if (parameters.generator != 0)
    render<1>(heights, ids, mask);
  else
    render<0>(heights, ids, mask);
}

}  // namespace cellular3d
