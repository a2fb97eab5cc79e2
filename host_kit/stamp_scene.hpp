// A generated stamp atlas and instances scattered over a terrain, for the stamp instancer's demo and benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "float_grid.hpp"
#include "pelorin_terrain.h"

// An atlas of stamps of size x size pixels one above the other (a vertical strip): cones, domes and rings in
// turn, each larger and higher than the one of its kind before, up to peak; pixels outside a shape are 0, so
// they leave the terrain alone.
float_grid stamp_atlas(std::size_t size, std::size_t stamps, float peak);

// count instances scattered uniformly over a width x height grid, each with a stamp of the atlas at random; the
// same seed gives the same instances.
std::vector<StampInstance> scattered_instances(std::size_t count, std::size_t width, std::size_t height,
                                               std::size_t stamps, std::uint32_t seed);
