// The thermal erosion simulation: loose material weathers off steep slopes and slides downhill, simulated over a
// Laplacian pyramid from the coarsest level to the caller's grids.
#pragma once

#include <cstdint>
#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "iteration_values.hpp"
#include "laplacian_level.hpp"
#include "parameters.hpp"

namespace thermal {

class Thermal : public ModuleBase {
 public:
  // Works on the caller's grids of params.height x params.width floats in place; the masks are optional (null)
  // and only read. Sediment and erosion are cleared.
  Thermal(sycl::queue& queue, float* heights, float* sediment, float* erosion, const float* erosion_mask,
          const float* sediment_mask, const Parameters& params, const Callbacks& callbacks);

  // Builds the pyramid, simulates it from the coarsest level to the root and merges every level back.
  void process();

 private:
  // Runs the given number of iterations on the level; level_index counts from 0 at the coarsest level.
  void simulation(std::int32_t iterations, LaplacianLevel& level, int level_index);
  // Runs the level's iterations several at a time, each launch sharing out the level's rows in strips and ending
  // at the latest at the iteration that brings a progress report.
  void fused_simulation(std::int32_t iterations, LaplacianLevel& level, const iteration_values& values,
                        const iteration_values& without_talus, const talus_schedule& schedule);
  // One iteration of the regular kernels, or of the closing kernels, which push material by the talus slope.
  void regular_iteration(LaplacianLevel& level, const iteration_values& values);
  void closing_iteration(LaplacianLevel& level, sycl::buffer<float, 2>& push_x, sycl::buffer<float, 2>& push_y,
                         const iteration_values& values);

  sycl::range<2> range;
  LaplacianLevel root;
  Parameters params;
};

}  // namespace thermal
