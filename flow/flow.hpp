// The flow simulation: walks run downhill over the pit-filled heights from one jittered point per cell, and the
// flow map gathers, batch by batch, how often each cell is crossed, with a weight that saturates.
#pragma once

#include <cstdint>
#include <functional>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "parameters.hpp"

namespace flow {

class Flow : public ModuleBase {
 public:
  // Over the caller's grids of params.height x params.width floats: heights and seed_mask (optional, null) are
  // only read; flow_map receives the result when the object goes.
  Flow(sycl::queue& queue, const Parameters& params, const float* heights, float* flow_map, const float* seed_mask,
       const Callbacks& callbacks);

  // Fills the pits, seeds the points and walks them in batches; stops early when the host cancels.
  void process();

  // Called after each batch's walks, with the batch's visit counts complete: how a benchmark counts a run's walk
  // steps. Empty in the export's runs.
  std::function<void(sycl::buffer<std::uint32_t, 2>&)> batch_walked;

 private:
  // One launch of count walks from the points whose indices order holds at first .. first + count - 1, each of at
  // most steps - 1 recorded positions (no limit for steps 0 or 1), counting its visits.
  void flow(sycl::buffer<sycl::vec<float, 2>, 1>& points, sycl::buffer<std::uint32_t, 1>& order, std::uint32_t first,
            std::uint32_t count, std::uint32_t steps, sycl::buffer<float, 2>& heights,
            sycl::buffer<std::uint32_t, 2>& visits, sycl::buffer<sycl::vec<float, 2>, 1>& directions);
  // One pit-filling pass over heights, marking fill_mask where a cell rises or holds; and the same without marks.
  void fill_pits(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch, sycl::buffer<float, 2>& fill_mask);
  void fill_pits(sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch);
  // Fills the pits of working_heights on the coarser levels of a pyramid over it.
  void fill_pits_pyramid();

  void clear_results();
  // Folds the batch's visits into the flow map with weight k, raises the walked heights by path_rise per visit and
  // clears the visits.
  void fold_batch(float k, float path_rise);

  sycl::queue kernel_queue;
  sycl::range<2> grid_range;
  Parameters params;
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> working_heights;
  sycl::buffer<float, 2> flow_map;
  // Visits are whole numbers: counted exactly in integers, as float sums of ones would be up to 2^24.
  sycl::buffer<std::uint32_t, 2> visits;
  sycl::buffer<float, 2> seed_mask;
};

}  // namespace flow
