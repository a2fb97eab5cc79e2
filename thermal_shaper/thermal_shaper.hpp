// The thermal shaper: shaping passes over a Laplacian pyramid of a caller's heights, blended with the heights
// as they came. The caller's grids are device arrays for the object's life; destroying it writes the heights back.
#pragma once

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "frame/usm_ptr.hpp"
#include "laplacian_level.hpp"
#include "parameters.hpp"

namespace thermal_shaper {

class ThermalShaper : public ModuleBase {
 public:
  // Throws std::invalid_argument with the text of the record's or the mask's refusal, after the base has reported
  // progress 0 and before any allocation; a device array that cannot be allocated throws sycl::exception
  // (memory_allocation).
  ThermalShaper(sycl::queue& queue, float* heights, const float* mask, const Parameters& parameters,
                const Callbacks& callbacks);

  // Shapes the heights; call once. When it fails, by an exception or by an asynchronous error of its own work,
  // the heights are restored as they came before it returns.
  void process();

 private:
  // The heights are negated while they are shaped when strength is not negative; the record keeps its magnitude.
  void shape(const usm_ptr<float, 2>& unshaped, bool inverted);
  void shape_level(LaplacianLevel& level);
  template <bool Masked>
  void process_level(LaplacianLevel& level);
  void invert_heights();
  void blend_result(const usm_ptr<float, 2>& unshaped, bool inverted);
  void restore_heights(const usm_ptr<float, 2>& unshaped);

  Parameters params;
  LaplacianLevel root;
  float pass_budget = 64.0f;    // the passes of the coarsest level at full weight, once the depth is known
  float level_fraction = 0.0f;  // weight of the coarsest level
};

}  // namespace thermal_shaper
