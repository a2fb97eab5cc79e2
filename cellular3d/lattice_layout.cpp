#include "lattice_layout.hpp"

#include <algorithm>

#include "top_surface.hpp"

namespace cellular3d {

namespace {

// The coordinates within reach of the spans' lattice coordinates, rising, with each span's slot set among them.
// The spans come in the order of their coordinates, so each adds those of its reach past the last one added.
std::vector<std::int32_t> coordinates_reached(std::vector<pixel_span>& spans) {
  std::vector<std::int32_t> coordinates;
  for (pixel_span& span : spans) {
    const std::int32_t from = coordinates.empty() ? span.lattice - column_reach
                                                  : std::max(coordinates.back() + 1, span.lattice - column_reach);
    for (std::int32_t c = from; c <= span.lattice + column_reach; ++c) coordinates.push_back(c);
    span.slot = static_cast<std::int32_t>(coordinates.size()) - 1 - column_reach;
  }
  return coordinates;
}

}  // namespace

lattice_layout layout_of(const Parameters& params, float terrain_top) {
  const lattice_shape shape = shape_of(params, terrain_top);
  lattice_layout layout{shape.cell_scale,
                        {},
                        {},
                        static_cast<std::int32_t>(shape.cell_count[2]),
                        pixel_spans(params.height, shape.cell_scale[1], longest_row_span),
                        pixel_spans(params.width, shape.cell_scale[0], longest_column_span)};
  layout.x = coordinates_reached(layout.columns);
  layout.y = coordinates_reached(layout.rows);
  return layout;
}

}  // namespace cellular3d
