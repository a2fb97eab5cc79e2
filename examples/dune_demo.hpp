// The dune simulation as a host uses it: a sand layer over a terrain, moved by the wind and slid down its slopes,
// leaving the density of the wind's trails.
#pragma once

#include <cstdint>

#include "host_kit/float_grid.hpp"
#include "host_kit/shared_library.hpp"
#include "pelorin_terrain.h"

// The grids of a dune run: the sand before and after, the surface (the bedrock plus the sand after) and the
// density of the wind's trails.
struct dune_grids {
  float_grid sand_before;
  float_grid heights;
  float_grid sand_after;
  float_grid trails;
};

// The grids after DuneSimulation over the square terrain, raised to the relief of a dune field and covered by a
// smooth layer of sand; throws std::runtime_error naming the status when the run fails.
dune_grids drifted_dunes(const library& terrain_library, PelorinQueue* queue, const float_grid& terrain,
                         std::uint32_t seed);
