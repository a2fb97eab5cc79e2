/*
 * Runs the flow simulation on a SYCL queue. The caller's heights are copied to a working grid and
 * pit-filled on a pyramid; then seed points are scattered, put into a walk order and walked in at
 * most 32 batches. After each batch, the integer visit counts are folded into the flow map with
 * that batch's weight and the walked heights are raised. Progress is then counted, and this may
 * end the loop early. Because the working heights change between batches, later batches walk over
 * paths that earlier ones raised.
 */
#include "flow.hpp"

#include <algorithm>
#include <vector>

#include "drainage.hpp"
#include "frame/grid_buffers.hpp"
#include "kernels/accessor_pointer.hpp"
#include "kernels/grid_copy.hpp"
#include "walk_launch.hpp"
#include "walk_order.hpp"

namespace flow {
namespace {

using kernels::pointer_of;

constexpr std::uint32_t short_walk_steps = 16;
constexpr double progress_units = 64.0;  // one per batch: a full run of 32 batches ends at 50 %

}  // namespace

// grid_range is (rows, columns): index 0 is the height and index 1 the width, which the row
// kernels below rely on.
Flow::Flow(sycl::queue& queue, const Parameters& params, const float* heights, float* flow_map, const float* seed_mask,
           const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::flow),
      kernel_queue(queue),
      grid_range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width)),
      params(params),
      heights(make_read_only_buffer(heights, grid_range, queue)),
      working_heights(grid_range),
      flow_map(make_buffer(flow_map, grid_range, queue, true)),
      visits(grid_range),
      seed_mask(make_read_only_buffer(seed_mask, grid_range, queue)) {}

void Flow::process() {
  // Pit filling works on this copy, so the heights buffer over the caller's grid is only read.
  kernels::copy_grid(kernel_queue, heights, working_heights);
  fill_pits_pyramid();
  std::vector<sycl::vec<float, 2>> seeds =
      scatter_seed_points(seed_mask, params.width, params.height, static_cast<std::uint32_t>(params.seed));
  // Also a run without points leaves a flow map of zeros, not the caller's old contents.
  clear_results();
  // With no seeds the call returns after the clear, with no batches and no progress planned.
  if (seeds.empty()) return;
  direction_array table = direction_table(static_cast<std::uint32_t>(params.seed));
  sycl::buffer<sycl::vec<float, 2>, 1> points = make_buffer(seeds.data(), seeds.size(), kernel_queue, false);
  sycl::buffer<sycl::vec<float, 2>, 1> directions = make_buffer(table.data(), table.size(), kernel_queue, false);

  const batch_plan plan(static_cast<std::int32_t>(seeds.size()), params.width, params.height,
                        params.walk_length_factor);
  sycl::buffer<std::uint32_t, 1> order = walk_order(seeds, plan, grid_range[0]);
  plan_work(progress_units);
  // For example, width 512 and factor 0.5 give a long length of fma(512, 0.5, 2) = 258, so long
  // walks get 258 steps.
  const std::uint32_t long_steps = long_walk_steps(plan.long_length());
  const float rise = path_rise(params.path_raise);
  // For example, 1000 points give a batch size of 32, so batches start at 0, 32, ... 992; the last
  // one holds 8 points.
  for (std::int32_t first = 0; first < plan.points(); first += plan.batch_size()) {
    const batch batch = plan.at(first);
    // Short walks take 16 steps, also where the long ones are shorter.
    if (batch.short_count > 0)
      flow(points, order, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(batch.short_count),
           short_walk_steps, working_heights, visits, directions);
    // There is no guard here, so a batch without long walks launches with a count of zero.
    flow(points, order, static_cast<std::uint32_t>(batch.long_first()), static_cast<std::uint32_t>(batch.long_count),
         long_steps, working_heights, visits, directions);
    // This runs before folding, because fold_batch clears the visits.
    if (batch_walked) batch_walked(visits);
    fold_batch(batch.weight, rise);
    // When count_work returns true the loop ends, and the batches already folded stay in the flow
    // map.
    if (count_work(1.0)) break;
  }
}

void Flow::flow(sycl::buffer<sycl::vec<float, 2>, 1>& points, sycl::buffer<std::uint32_t, 1>& order,
                std::uint32_t first, std::uint32_t count, std::uint32_t steps, sycl::buffer<float, 2>& heights,
                sycl::buffer<std::uint32_t, 2>& visits, sycl::buffer<sycl::vec<float, 2>, 1>& directions) {
  launch_flow_walks(kernel_queue, static_cast<std::uint32_t>(params.seed), points, order, first, count, steps, heights,
                    visits, directions);
}

void Flow::fill_pits(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch,
                     sycl::buffer<float, 2>& fill_mask) {
  fill_pits_pass(kernel_queue, heights, scratch, &fill_mask);
}

void Flow::fill_pits(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch) {
  fill_pits_pass(kernel_queue, heights, scratch, nullptr);
}

void Flow::fill_pits_pyramid() { flow::fill_pits_pyramid<LaplacianLevel>(working_heights, kernel_queue, params.width); }

void Flow::clear_results() {
  // no_init lets both grids skip loading their old contents, since every cell is overwritten.
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor counts{visits, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor map{flow_map, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = grid_range[1];
    // One work item per row clears a whole row of the counts and of the map.
    cgh.parallel_for(sycl::range<1>(grid_range[0]), [=](sycl::id<1> row) {
      std::fill_n(pointer_of(counts) + row[0] * columns, columns, 0u);
      std::fill_n(pointer_of(map) + row[0] * columns, columns, 0.0f);
    });
  });
}

void Flow::fold_batch(float k, float path_rise) {
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor map{flow_map, cgh, sycl::read_write};
    const sycl::accessor counts{visits, cgh, sycl::read_write};
    // working_heights is read and written because the fold raises walked cells, and the next batch
    // walks over those raised heights.
    const sycl::accessor raised{working_heights, cgh, sycl::read_write};
    const std::size_t columns = grid_range[1];
    cgh.parallel_for(sycl::range<1>(grid_range[0]), [=](sycl::id<1> row) {
      const std::size_t start = row[0] * columns;
      // Each row is folded independently with the same weight k and rise, so rows need no ordering
      // among themselves.
      fold_visits_row(pointer_of(counts) + start, pointer_of(map) + start, pointer_of(raised) + start, columns, k,
                      path_rise);
    });
  });
}

}  // namespace flow
