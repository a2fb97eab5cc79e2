#include "filter_demo.hpp"

#include <stdexcept>
#include <string>

float_grid with_speckles(float_grid grid, std::uint32_t seed) {
  std::uint32_t state = seed * 2654435761u + 1;
  for (float& cell : grid.cells) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    if (state % 20 == 0) cell = (state & 0x100) != 0 ? 1.0f : 0.0f;
  }
  return grid;
}

float_grid median_filtered(const library& terrain_library, PelorinQueue* queue, float_grid grid, std::int32_t radius,
                           std::uint32_t passes) {
  const auto median_filter = terrain_library.symbol<decltype(MedianFilter)>("MedianFilter");
  const MedianFilterParameters parameters{static_cast<std::uint32_t>(grid.width), radius, passes};
  const RunStatus status = median_filter(queue, grid.cells.data(), &parameters);
  if (status != RUN_FINISHED) throw std::runtime_error("MedianFilter returned " + std::to_string(status));
  return grid;
}
