// Which lattice columns a render makes: every column where pixels are as fine as cells, and only those within two
// of a pixel's own where cells are finer; each block's slot names its own column, and the columns of its reach
// lie beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "cellular3d/lattice_layout.hpp"
#include "cellular3d/parameters.hpp"
#include "usable_record.hpp"

namespace cellular3d {
namespace {

// With extents of their own along x and y.
Parameters record_across(std::int32_t width, std::int32_t height, float frequency, float extent_x, float extent_y) {
  Parameters p = record(width, height, frequency, extent_x);
  p.extent_y = extent_y;
  return p;
}

// The record with the frequency the run takes.
Parameters taken(Parameters p) {
  p.frequency = estimate_lattice(p).frequency;
  return p;
}

// Every span's slot holds its coordinate, and the slots two either side hold the coordinates two either side.
void expect_blocks_reach_their_columns(const std::vector<pixel_span>& spans, const std::vector<std::int32_t>& axis) {
  for (const pixel_span& span : spans)
    for (std::int32_t d = -column_reach; d <= column_reach; ++d) {
      ASSERT_GE(span.slot + d, 0);
      ASSERT_LT(static_cast<std::size_t>(span.slot + d), axis.size());
      ASSERT_EQ(axis[static_cast<std::size_t>(span.slot + d)], span.lattice + d) << "pixels from " << span.first;
    }
  for (std::size_t k = 1; k < axis.size(); ++k) ASSERT_LT(axis[k - 1], axis[k]);
}

// Up to about five cells a pixel the reaches of neighbouring pixels touch: the layout is the whole lattice.
TEST(CellularLatticeLayout, PixelsAsFineAsCellsOrFinerMakeTheWholeLattice) {
  const struct {
    const char* what;
    Parameters record;
  } cases[] = {
      {"16 cells across 64 pixels", record_across(64, 48, 16.0f, 1.0f, 1.0f)},
      {"extents 0", record_across(23, 23, 16.0f, 0.0f, 0.0f)},
      {"one pixel wide", record_across(1, 40, 16.0f, 30.0f, 1.0f)},
      {"four cells a pixel", record_across(16, 12, 64.0f, 1.0f, 0.75f)},
      {"five cells a pixel", record_across(8, 8, 40.0f, 1.0f, 1.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parameters p = taken(c.record);
    const lattice_layout layout = layout_of(p, 0.5f);
    const lattice_shape whole = shape_of(p, 0.5f);
    EXPECT_EQ(static_cast<std::int64_t>(layout.x.size()), whole.cell_count[0]);
    EXPECT_EQ(static_cast<std::int64_t>(layout.y.size()), whole.cell_count[1]);
    EXPECT_EQ(layout.levels, whole.cell_count[2]);
    EXPECT_EQ(layout.cell_scale, whole.cell_scale);
    EXPECT_EQ(layout.x.front(), -2);
    for (const std::vector<pixel_span>* spans : {&layout.rows, &layout.columns})
      for (const pixel_span& span : *spans) EXPECT_EQ(span.slot, span.lattice + 2);
  }
}

// An infinite frequency on an 8 x 8 grid: the cap lowers the lattice to 407 x 407 x 464 cells (7.7e7), 57 cells a
// pixel across, of which the 8 pixels along an axis reach 40 columns. The render makes 40 x 40 columns of all their
// levels, 1 % of the cells.
TEST(CellularLatticeLayout, CellsFinerThanPixelsMakeOnlyTheColumnsThePixelsReach) {
  const Parameters p = taken(record_across(8, 8, std::numeric_limits<float>::infinity(), 1.0f, 1.0f));
  const lattice_layout layout = layout_of(p);
  const lattice_shape whole = shape_of(p);
  EXPECT_EQ(layout.x.size(), 40u);
  EXPECT_EQ(layout.y.size(), 40u);
  EXPECT_EQ(layout.levels, whole.cell_count[2]);
  EXPECT_GT(whole.cell_count[0], 400);
  EXPECT_LE(layout.cells() * 100, static_cast<std::uint64_t>(whole.cell_count[0] * whole.cell_count[1]) *
                                      static_cast<std::uint64_t>(whole.cell_count[2]));
  expect_blocks_reach_their_columns(layout.columns, layout.x);
  expect_blocks_reach_their_columns(layout.rows, layout.y);
  EXPECT_EQ(layout.x.front(), -2);
  EXPECT_EQ(static_cast<std::int64_t>(layout.x.back()), whole.cell_count[0] - 3);
}

// The coordinates made are those within reach of some pixel, each once: at 0.7, 4.5, 5.5, 6.3 and 20 cells a pixel,
// where reaches overlap, touch or leave gaps.
TEST(CellularLatticeLayout, MakesEveryCoordinateWithinReachOfAPixelOnce) {
  for (const float cells_per_pixel : {0.7f, 4.5f, 5.5f, 6.3f, 20.0f}) {
    SCOPED_TRACE(cells_per_pixel);
    const Parameters p = taken(record_across(12, 7, 10.0f, 1.2f * cells_per_pixel, 0.7f * cells_per_pixel));
    const lattice_layout layout = layout_of(p);
    for (const auto& [axis, pixels, cells] : {std::tuple{&layout.x, p.width, layout.cell_scale[0]},
                                              std::tuple{&layout.y, p.height, layout.cell_scale[1]}}) {
      std::set<std::int32_t> reached;
      for (std::int32_t j = 0; j < pixels; ++j) {
        const auto own = static_cast<std::int32_t>(cells * static_cast<float>(j));
        for (std::int32_t d = -column_reach; d <= column_reach; ++d) reached.insert(own + d);
      }
      EXPECT_EQ(*axis, std::vector<std::int32_t>(reached.begin(), reached.end()));
    }
    expect_blocks_reach_their_columns(layout.columns, layout.x);
    expect_blocks_reach_their_columns(layout.rows, layout.y);
  }
}

}  // namespace
}  // namespace cellular3d
