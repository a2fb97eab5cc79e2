/*
 * Builds a run's constants block from its parameters, rounding to float at each step.
 */
#include "constants.hpp"

namespace debris {

DebrisConstants constants_of(const Parameters& params) {
  const auto n = static_cast<float>(params.resolution);
  return {params, n / params.extent, n * 0.5f * params.height_scale / params.extent, gravity, time_step};
}

}  // namespace debris
