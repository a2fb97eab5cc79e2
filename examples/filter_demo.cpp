/*
 * Runs MedianFilter in place on a grid taken by value and returns it, so the caller's grid is
 * untouched. The parameters are built from the width alone.
 */
#include "filter_demo.hpp"

#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"

float_grid median_filtered(const library& terrain_library, PelorinQueue* queue, float_grid grid) {
  const auto median_filter = terrain_library.symbol<decltype(MedianFilter)>("MedianFilter");
  const MedianFilterParameters parameters = demo_median_parameters(static_cast<std::uint32_t>(grid.width));
  const RunStatus status = median_filter(queue, grid.cells.data(), &parameters);
  if (status != RUN_FINISHED) throw std::runtime_error("MedianFilter returned " + std::to_string(status));
  return grid;
}
