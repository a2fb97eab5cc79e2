/*
 * Paints a checkerboard of four colours over a terrain's size and hands it to
 * ColorTransportSimulation. The simulation rewrites the three colour channels in place while only
 * reading the terrain. The caller passes the colours by value, so the grids that come back are
 * modified copies.
 */
#include "color_transport_demo.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host_kit/demo_parameters.hpp"
#include "host_kit/host_callbacks.hpp"

colour_grids checkerboard_colours(const float_grid& terrain) {
  constexpr std::size_t squares = 16;
  // Squares are width / 16 cells wide, but at least 1. A 512-wide terrain gives 32-cell squares,
  // while a 10-wide one gives 1-cell squares and so more than 16 across.
  const std::size_t square_width = std::max<std::size_t>(terrain.width / squares, 1);
  const std::size_t square_height = std::max<std::size_t>(terrain.height / squares, 1);
  colour_grids colours{float_grid(terrain.width, terrain.height), float_grid(terrain.width, terrain.height),
                       float_grid(terrain.width, terrain.height)};
  for (std::size_t y = 0; y < terrain.height; ++y)
    for (std::size_t x = 0; x < terrain.width; ++x) {
      // column and row are the parity of the square. Channel 0 is their XOR, so (column, row) =
      // (0,0), (1,0), (0,1), (1,1) give colours (0,0,0), (1,0,1), (1,1,0), (0,1,1).
      const std::size_t column = x / square_width % 2, row = y / square_height % 2;
      colours[0].at(x, y) = static_cast<float>(column ^ row);
      colours[1].at(x, y) = static_cast<float>(row);
      colours[2].at(x, y) = static_cast<float>(column);
    }
  return colours;
}

colour_grids transported_colours(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                                 colour_grids colours) {
  const auto simulation = terrain_library.symbol<decltype(ColorTransportSimulation)>("ColorTransportSimulation");
  const ColorTransportParameters p = demo_color_transport_parameters(static_cast<std::int32_t>(terrain.width),
                                                                     static_cast<std::int32_t>(terrain.height));
  // The simulation writes straight into this function's copies of the colours. The two slots after
  // the channels receive null.
  const RunStatus status = simulation(queue, terrain.cells.data(), colours[0].cells.data(), colours[1].cells.data(),
                                      colours[2].cells.data(), nullptr, nullptr, &p, &console_callbacks());
  if (status != RUN_FINISHED) throw std::runtime_error("ColorTransportSimulation returned " + std::to_string(status));
  return colours;
}
