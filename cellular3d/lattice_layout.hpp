// Which cells of the lattice a render makes, and where they lie in its cell arrays. A pixel reads the cells of the
// 3 x 3 lattice columns around its own and their neighbours: the columns within two of its own along x and y.
// Where lattice cells are finer than pixels, the columns between those could never show, so a render makes only
// the columns within reach of a pixel, each with all its levels; where pixels are as fine as cells or finer, that
// is the whole lattice, laid out as shape_of gives it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "parameters.hpp"
#include "pixel_spans.hpp"

namespace cellular3d {

// How far from a pixel's own lattice column the columns it reads lie: the candidates one either side, and their
// neighbours one further.
inline constexpr std::int32_t column_reach = 2;

struct lattice_layout {
  std::array<float, 3> cell_scale;  // as shape_of gives it
  std::vector<std::int32_t> x, y;   // the lattice coordinates made along x and along y, rising: those of the slots
  std::int32_t levels;              // from -2 up
  std::vector<pixel_span> rows, columns;  // the top surface's blocks, with the slots of their lattice coordinates

  std::uint64_t cells() const { return std::uint64_t{x.size()} * y.size() * static_cast<std::uint64_t>(levels); }
};

// For a record that refusal() accepts, carrying the frequency the run takes (estimate_lattice's), over a terrain
// no higher than terrain_top (shape_of).
lattice_layout layout_of(const Parameters& params, float terrain_top = std::numeric_limits<float>::infinity());

}  // namespace cellular3d
