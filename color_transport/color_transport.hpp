// The colour transport: walks run downhill over the pit-filled heights from one jittered point per cell, carrying
// the colours of the cells they pass, and after each batch the carried colour is blended into the caller's colour
// channels.
#pragma once

#include <cstdint>
#include <functional>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"
#include "parameters.hpp"

namespace color_transport {

class ColorTransport : public ModuleBase {
 public:
  // Over the caller's grids of params.height x params.width floats: the colour channels are changed in place;
  // input_heights, seed_mask and length_grid (both optional, null) are only read.
  ColorTransport(sycl::queue& queue, const Parameters& params, const float* input_heights, float* colour1,
                 float* colour2, float* colour3, const float* seed_mask, const float* length_grid,
                 const Callbacks& callbacks);

  // Fills the pits, seeds the points and walks them in batches, blending after each; stops early when the host
  // cancels.
  void process();

  // Called after each batch's walks, with the batch's visit counts complete: how a benchmark counts a run's walk
  // steps. Empty in the export's runs.
  std::function<void(sycl::buffer<std::uint32_t, 2>&)> batch_walked;

 private:
  using points_buffer = sycl::buffer<sycl::vec<float, 2>, 1>;
  using order_buffer = sycl::buffer<std::uint32_t, 1>;
  using grid = sycl::buffer<float, 2>;
  using sums_grid = sycl::buffer<std::int64_t, 2>;
  using scale_buffer = sycl::buffer<kernels::fixed_point_scale, 1>;

  // One launch of count colour walks from the points whose indices order holds at first .. first + count - 1, of
  // the given length, depositing their carried colours into the sums, in units of scale, and their visits into
  // visits.
  void color_transport_full(points_buffer& points, order_buffer& order, std::uint32_t first, std::uint32_t count,
                            float walk_length, grid& heights, grid& colour1, grid& colour2, grid& colour3,
                            sums_grid& sum1, sums_grid& sum2, sums_grid& sum3, sycl::buffer<std::uint32_t, 2>& visits,
                            points_buffer& directions, grid& length_grid, scale_buffer& scale);
  // The same with walks that carry their start cell's colour to the end and turn through the direction table in
  // order; no run calls it.
  void color_transport(points_buffer& points, order_buffer& order, std::uint32_t first, std::uint32_t count,
                       float walk_length, grid& heights, grid& colour1, grid& colour2, grid& colour3, sums_grid& sum1,
                       sums_grid& sum2, sums_grid& sum3, sycl::buffer<std::uint32_t, 2>& visits,
                       points_buffer& directions, grid& length_grid, scale_buffer& scale);
  // One pit-filling pass over heights, marking fill_mask where a cell rises or holds; and the same without marks.
  void fill_pits(grid& heights, grid& scratch, grid& fill_mask);
  void fill_pits(grid& heights, grid& scratch);
  // Fills the pits of working_heights on the coarser levels of a pyramid over it.
  void fill_pits_pyramid();

  // The largest value of the length grid, NaN counting as infinite; 1 without a grid.
  float largest_length_factor();
  // Sets largest_colour_bits to the largest finite magnitude in the colour channels, as bits.
  void find_largest_colour();
  // How find_largest_colour and compose reduce their rows' largest magnitudes into largest_colour_bits.
  auto largest_colour_reduction(sycl::handler& cgh);
  // Sets sums_scale for a batch whose walks make at most deposits deposits, from largest_colour_bits.
  void set_sums_scale(std::uint64_t deposits);

  void clear_accumulators();
  // Blends the batch's carried colours, summed in units of sums_scale, into the channels (carried weight a, own
  // weight b), raises the walked heights by rise per visit, clears the accumulators and sets largest_colour_bits for
  // the new colours.
  void compose(float a, float b, float rise);

  sycl::queue kernel_queue;
  sycl::range<2> grid_range;
  Parameters params;
  grid input_heights;
  grid working_heights;
  grid colour1, colour2, colour3;
  // The carried colours in fixed point, whose sums do not depend on the order of the walks' additions.
  sums_grid sum1, sum2, sum3;
  // Visits are whole numbers: counted exactly in integers, as float sums of ones would be up to 2^24.
  sycl::buffer<std::uint32_t, 2> visits;
  // What the walks can carry, and the fixed point of the batch's sums: kept on the device between launches.
  sycl::buffer<std::uint32_t, 1> largest_colour_bits{sycl::range<1>(1)};
  scale_buffer sums_scale{sycl::range<1>(1)};
  grid seed_mask;
  grid length_grid;
};

}  // namespace color_transport
