/*
 * Carries the three colour channels over the terrain with random walks started at points scattered
 * from the seed mask, over a pit-filled copy of the input heights. process runs the steps in
 * order: copy and fill pits, scatter seeds and build the direction table, zero the accumulators
 * and find the largest colour; then, per batch, it sets the fixed-point scale, launches short and
 * long walks, reports the visits and composes. The walks add into three 64-bit fixed-point sum
 * grids and a visit count grid, with the scale held in a one-element device buffer. compose folds
 * these into the colours and the working heights, and it records a new largest colour for the next
 * batch's scale. Every kernel goes to one queue, and its accessors order it against the kernels
 * that share its buffers.
 */
#include "color_transport.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour_sums.hpp"
#include "colour_walk.hpp"
#include "compose.hpp"
#include "laplacian_level.hpp"
#include "flow/drainage.hpp"
#include "frame/grid_buffers.hpp"
#include "kernels/accessor_pointer.hpp"
#include "kernels/grid_copy.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "single_colour_walk.hpp"

namespace color_transport {
namespace {

using kernels::pointer_of;

constexpr double progress_units = 32.0;  // one per batch

// The grids of a colour walk launch, as its kernel takes them: the reads first, then the accumulators.
struct walk_access {
  using read_grid = sycl::accessor<float, 2, sycl::access_mode::read>;
  using read_points = sycl::accessor<sycl::vec<float, 2>, 1, sycl::access_mode::read>;
  using sums = sycl::accessor<std::int64_t, 2, sycl::access_mode::read_write>;

  read_points points;
  sycl::accessor<std::uint32_t, 1, sycl::access_mode::read> order;
  read_grid heights, colour1, colour2, colour3;
  read_points directions;
  read_grid length_grid;
  sums sum1, sum2, sum3;
  sycl::accessor<std::uint32_t, 2, sycl::access_mode::read_write> visits;
  sycl::accessor<kernels::fixed_point_scale, 1, sycl::access_mode::read> scale;
  bool has_length_grid;  // a one-cell grid stands for none

  // Each accessor is made on the handler, so the walk kernel runs after earlier kernels that write
  // these buffers; has_length_grid is read from the buffer's size once per launch.
  walk_access(sycl::handler& cgh, sycl::buffer<sycl::vec<float, 2>, 1>& points, sycl::buffer<std::uint32_t, 1>& order,
              sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& colour1, sycl::buffer<float, 2>& colour2,
              sycl::buffer<float, 2>& colour3, sycl::buffer<sycl::vec<float, 2>, 1>& directions,
              sycl::buffer<float, 2>& length_grid, sycl::buffer<std::int64_t, 2>& sum1,
              sycl::buffer<std::int64_t, 2>& sum2, sycl::buffer<std::int64_t, 2>& sum3,
              sycl::buffer<std::uint32_t, 2>& visits, sycl::buffer<kernels::fixed_point_scale, 1>& scale)
      : points(points, cgh, sycl::read_only),
        order(order, cgh, sycl::read_only),
        heights(heights, cgh, sycl::read_only),
        colour1(colour1, cgh, sycl::read_only),
        colour2(colour2, cgh, sycl::read_only),
        colour3(colour3, cgh, sycl::read_only),
        directions(directions, cgh, sycl::read_only),
        length_grid(length_grid, cgh, sycl::read_only),
        sum1(sum1, cgh, sycl::read_write),
        sum2(sum2, cgh, sycl::read_write),
        sum3(sum3, cgh, sycl::read_write),
        visits(visits, cgh, sycl::read_write),
        scale(scale, cgh, sycl::read_only),
        has_length_grid(length_grid.size() != 1) {}

  // The heights as a raw row-major pointer, with rows from range[0] and columns from range[1].
  flow::walk_grid height_grid() const {
    const sycl::range<2> range = heights.get_range();
    return {pointer_of(heights), static_cast<std::int64_t>(range[0]), static_cast<std::int64_t>(range[1])};
  }
  colour_channels channels() const { return {pointer_of(colour1), pointer_of(colour2), pointer_of(colour3)}; }
  // Null for a one-cell grid, the same case in which largest_length_factor returns 1 without
  // reading it.
  const float* length_factors() const { return has_length_grid ? pointer_of(length_grid) : nullptr; }
  colour_deposit deposits() const {
    // Called inside the kernel, so scale[0] is the value set_sums_scale wrote for this batch; the
    // sums are indexed with the heights' column count.
    return {pointer_of(sum1), pointer_of(sum2), pointer_of(sum3), pointer_of(visits), heights.get_range()[1], scale[0]};
  }
};

}  // namespace

// The colour grids are buffers over the caller's arrays. The working heights, the three sums and
// the visits are separate grids of the same height x width range, and no kernel runs until
// process.
ColorTransport::ColorTransport(sycl::queue& queue, const Parameters& params, const float* input_heights, float* colour1,
                               float* colour2, float* colour3, const float* seed_mask, const float* length_grid,
                               const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::color_transport),
      kernel_queue(queue),
      grid_range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width)),
      params(params),
      input_heights(make_read_only_buffer(input_heights, grid_range, queue)),
      working_heights(grid_range),
      colour1(make_buffer(colour1, grid_range, queue, true)),
      colour2(make_buffer(colour2, grid_range, queue, true)),
      colour3(make_buffer(colour3, grid_range, queue, true)),
      sum1(grid_range),
      sum2(grid_range),
      sum3(grid_range),
      visits(grid_range),
      seed_mask(make_read_only_buffer(seed_mask, grid_range, queue)),
      length_grid(make_read_only_buffer(length_grid, grid_range, queue)) {}

void ColorTransport::process() {
  // The walks read working_heights and compose raises it, so the input buffer stays read-only and
  // each process starts from a fresh copy.
  kernels::copy_grid(kernel_queue, input_heights, working_heights);
  fill_pits_pyramid();
  // The same 32-bit seed drives the scattering, the direction table and, through the walk
  // constants, every walk.
  const auto seed = static_cast<std::uint32_t>(params.seed);
  std::vector<sycl::vec<float, 2>> seeds = flow::scatter_seed_points(seed_mask, params.width, params.height, seed);
  if (seeds.empty()) return;  // the channels stay as they were
  flow::direction_array table = flow::direction_table(seed);
  points_buffer points = make_buffer(seeds.data(), seeds.size(), kernel_queue, false);
  points_buffer directions = make_buffer(table.data(), table.size(), kernel_queue, false);
  // Zeroes the sums and visits once, before the first batch's walks add to them.
  clear_accumulators();

  const flow::batch_plan plan(static_cast<std::int32_t>(seeds.size()), params.width, params.height,
                              params.walk_length_factor);
  // Kernels read order[first + i], so each launch walks a contiguous slice of this order, indexing
  // the seed points through it.
  order_buffer order = flow::walk_order(seeds, plan, grid_range[0]);
  plan_work(progress_units);
  const float own_weight = own_colour_weight(params);
  const float rise = flow::path_rise(params.path_raise);
  // Blocks on the host until the length-factor reduction finishes; the factor bounds each walk's
  // deposits below.
  const float factor = largest_length_factor();
  // Only the first batch's scale uses this result; each compose then replaces it.
  find_largest_colour();
  for (std::int32_t first = 0; first < plan.points(); first += plan.batch_size()) {
    const flow::batch batch = plan.at(first);
    // For example, 100 short walks with a most_walk_deposits of 50 and 10 long ones with 400 give
    // 5000 + 4000 = 9000. Each product is widened to 64 bits before the sum.
    set_sums_scale(static_cast<std::uint64_t>(batch.short_count) * most_walk_deposits(plan.short_length(), factor) +
                   static_cast<std::uint64_t>(batch.long_count) * most_walk_deposits(plan.long_length(), factor));
    if (batch.short_count > 0)
      color_transport_full(points, order, static_cast<std::uint32_t>(first),
                           static_cast<std::uint32_t>(batch.short_count), plan.short_length(), working_heights, colour1,
                           colour2, colour3, sum1, sum2, sum3, visits, directions, length_grid, sums_scale);
    // Submitted regardless of long_count; its read_write accessors on the same sum buffers order
    // it after the short launch.
    color_transport_full(points, order, static_cast<std::uint32_t>(batch.long_first()),
                         static_cast<std::uint32_t>(batch.long_count), plan.long_length(), working_heights, colour1,
                         colour2, colour3, sum1, sum2, sum3, visits, directions, length_grid, sums_scale);
    // The callback, when set, receives the visits before compose, which has read_write access to
    // them, runs.
    if (batch_walked) batch_walked(visits);
    compose(batch.weight, own_weight, rise);
    // Each batch adds one of the units planned above; a true result skips the remaining batches
    // and keeps the colours composed so far.
    if (count_work(1.0)) break;
  }
}

void ColorTransport::color_transport_full(points_buffer& points, order_buffer& order, std::uint32_t first,
                                          std::uint32_t count, float walk_length, grid& heights, grid& colour1,
                                          grid& colour2, grid& colour3, sums_grid& sum1, sums_grid& sum2,
                                          sums_grid& sum3, sycl::buffer<std::uint32_t, 2>& visits,
                                          points_buffer& directions, grid& length_grid, scale_buffer& scale) {
  // The resample distance comes from the row count and transport_amount; the flag turns on when
  // no_random_directions is nonzero.
  const colour_walk_constants constants{
      static_cast<std::uint32_t>(params.seed), walk_length,
      resample_distance(static_cast<float>(heights.get_range()[0]), params.transport_amount),
      params.no_random_directions != 0};
  kernel_queue.submit([&](sycl::handler& cgh) {
    const walk_access grids(cgh, points, order, heights, colour1, colour2, colour3, directions, length_grid, sum1, sum2,
                            sum3, visits, scale);
    // One work-item per walk of the launch. The index taken from order selects the seed point and
    // is also passed to the walk.
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> i) {
      const std::uint32_t index = grids.order[first + i[0]];
      colour_walk(grids.height_grid(), grids.channels(), grids.length_factors(), pointer_of(grids.directions),
                  grids.points[index], index, constants, grids.deposits());
    });
  });
}

// The same launch as color_transport_full, except that each work-item runs single_colour_walk with
// only the walk length in place of the seed, resample distance and direction flag.
void ColorTransport::color_transport(points_buffer& points, order_buffer& order, std::uint32_t first,
                                     std::uint32_t count, float walk_length, grid& heights, grid& colour1,
                                     grid& colour2, grid& colour3, sums_grid& sum1, sums_grid& sum2, sums_grid& sum3,
                                     sycl::buffer<std::uint32_t, 2>& visits, points_buffer& directions,
                                     grid& length_grid, scale_buffer& scale) {
  kernel_queue.submit([&](sycl::handler& cgh) {
    const walk_access grids(cgh, points, order, heights, colour1, colour2, colour3, directions, length_grid, sum1, sum2,
                            sum3, visits, scale);
    cgh.parallel_for(sycl::range<1>(count), [=](sycl::id<1> i) {
      const std::uint32_t index = grids.order[first + i[0]];
      single_colour_walk(grids.height_grid(), grids.channels(), grids.length_factors(), pointer_of(grids.directions),
                         grids.points[index], index, walk_length, grids.deposits());
    });
  });
}

// One pit-filling pass over heights using scratch and fill_mask; the overload below passes null
// for the mask.
void ColorTransport::fill_pits(grid& heights, grid& scratch, grid& fill_mask) {
  flow::fill_pits_pass(kernel_queue, heights, scratch, &fill_mask);
}

void ColorTransport::fill_pits(grid& heights, grid& scratch) {
  flow::fill_pits_pass(kernel_queue, heights, scratch, nullptr);
}

void ColorTransport::fill_pits_pyramid() {
  flow::fill_pits_pyramid<LaplacianLevel>(working_heights, kernel_queue, params.width);
}

// Each call builds a new maximum reduction into largest_colour_bits. initialize_to_identity makes
// each kernel overwrite the stored value instead of folding into it.
auto ColorTransport::largest_colour_reduction(sycl::handler& cgh) {
  return sycl::reduction(largest_colour_bits, cgh, sycl::maximum<std::uint32_t>(),
                         sycl::property::reduction::initialize_to_identity{});
}

void ColorTransport::find_largest_colour() {
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor c1{colour1, cgh, sycl::read_only};
    const sycl::accessor c2{colour2, cgh, sycl::read_only};
    const sycl::accessor c3{colour3, cgh, sycl::read_only};
    const std::size_t columns = grid_range[1];
    // One work-item per row folds the largest magnitude bits of its row in all three channels into
    // the maximum. As unsigned integers, the bit patterns of non-negative finite floats order the
    // same way as their values.
    cgh.parallel_for(sycl::range<1>(grid_range[0]), largest_colour_reduction(cgh), [=](sycl::id<1> row, auto& most) {
      const std::size_t start = row[0] * columns;
      for (const float* channel : {pointer_of(c1), pointer_of(c2), pointer_of(c3)})
        most.combine(largest_magnitude_bits(channel + start, columns));
    });
  });
}

void ColorTransport::set_sums_scale(std::uint64_t deposits) {
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor largest{largest_colour_bits, cgh, sycl::read_only};
    // no_init: the single task overwrites the only element, so its old content is never read.
    const sycl::accessor scale{sums_scale, cgh, sycl::write_only, sycl::no_init};
    cgh.single_task([=] { scale[0] = colour_sums_scale(largest[0], deposits); });
  });
}

float ColorTransport::largest_length_factor() {
  if (length_grid.size() == 1) return 1.0f;  // no grid, as the walks read it
  sycl::buffer<float, 1> largest{sycl::range<1>(1)};
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor factors{length_grid, cgh, sycl::read_only};
    const std::size_t columns = grid_range[1];
    cgh.parallel_for(
        sycl::range<1>(grid_range[0]),
        sycl::reduction(largest, cgh, sycl::maximum<float>(), sycl::property::reduction::initialize_to_identity{}),
        [=](sycl::id<1> row, auto& most) {
          most.combine(largest_length_factor_of(pointer_of(factors) + row[0] * columns, columns));
        });
  });
  // The host accessor waits for the reduction kernel before it returns the maximum.
  return sycl::host_accessor{largest}[0];
}

void ColorTransport::clear_accumulators() {
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor s1{sum1, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor s2{sum2, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor s3{sum3, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor counts{visits, cgh, sycl::write_only, sycl::no_init};
    const std::size_t columns = grid_range[1];
    cgh.parallel_for(sycl::range<1>(grid_range[0]), [=](sycl::id<1> row) {
      const std::size_t start = row[0] * columns;
      // With no_init, each row is written whole, so every sum and count starts at zero whatever
      // the buffer held.
      for (std::int64_t* sum : {pointer_of(s1), pointer_of(s2), pointer_of(s3)}) std::fill_n(sum + start, columns, 0);
      std::fill_n(pointer_of(counts) + start, columns, 0u);
    });
  });
}

void ColorTransport::compose(float a, float b, float rise) {
  const float k = params.blend_rate;
  kernel_queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor c1{colour1, cgh, sycl::read_write};
    const sycl::accessor c2{colour2, cgh, sycl::read_write};
    const sycl::accessor c3{colour3, cgh, sycl::read_write};
    const sycl::accessor s1{sum1, cgh, sycl::read_write};
    const sycl::accessor s2{sum2, cgh, sycl::read_write};
    const sycl::accessor s3{sum3, cgh, sycl::read_write};
    const sycl::accessor counts{visits, cgh, sycl::read_write};
    const sycl::accessor raised{working_heights, cgh, sycl::read_write};
    const sycl::accessor scale{sums_scale, cgh, sycl::read_only};
    const compose_grids grids{pointer_of(counts), pointer_of(s1), pointer_of(s2), pointer_of(s3),
                              pointer_of(c1),     pointer_of(c2), pointer_of(c3), pointer_of(raised)};
    const compose_weights weights{a, b, k, rise};
    const std::size_t columns = grid_range[1];
    // Each row's compose_row result is max-reduced into largest_colour_bits, replacing the earlier
    // value; the next batch's set_sums_scale sizes its scale from it.
    cgh.parallel_for(sycl::range<1>(grid_range[0]), largest_colour_reduction(cgh), [=](sycl::id<1> row, auto& most) {
      most.combine(compose_row(grids, row[0], columns, weights, scale[0]));
    });
  });
}

}  // namespace color_transport
