// The periodic dune grid: the wrap that stands in for fmodf, proved on every float it can meet, and positions
// that always land in a cell of the grid.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "arrakis/periodic_grid.hpp"

namespace arrakis {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Below one period both give the argument itself (fmodf of a smaller magnitude is exact and returns it); from one
// period to three every float is compared, bit for bit.
TEST(PeriodicGrid, WrapGivesTheBitsOfFmodfOnEveryArgumentFromOneToThreePeriods) {
  for (const std::uint32_t width : {26u, 27u, 1000u, 1024u, 4095u, 5592405u}) {
    SCOPED_TRACE(width);
    const float period = static_cast<float>(width);
    const std::uint32_t first = std::bit_cast<std::uint32_t>(period);
    const std::uint32_t end = std::bit_cast<std::uint32_t>(3.0f * period);
    std::uint32_t mismatches = 0;
    for (std::uint32_t bits = first; bits < end; ++bits) {
      const float v = std::bit_cast<float>(bits);
      mismatches += std::bit_cast<std::uint32_t>(wrap_coordinate(v, period)) !=
                    std::bit_cast<std::uint32_t>(std::fmod(v, period));
    }
    EXPECT_EQ(mismatches, 0u);
    for (const float v : {0.0f, 0x1p-149f, 0.5f, period - 0.5f, std::nextafter(period, 0.0f), -0.5f, -(period - 1.0f)})
      EXPECT_EQ(std::bit_cast<std::uint32_t>(wrap_coordinate(v, period)),
                std::bit_cast<std::uint32_t>(std::fmod(v, period)))
          << v;
  }
}

TEST(PeriodicGrid, AStepBackFromColumnZeroWrapsToTheLastColumn) {
  const grid_extent extent{32, 32};
  const float x = wrap_coordinate((0.5f - 1.0f) + extent.period_x(), extent.period_x());
  EXPECT_EQ(x, 31.5f);
  EXPECT_EQ(cell_of({x, 0.5f}, extent), 31u);
}

TEST(PeriodicGrid, EveryPositionLandsInACellOfTheGrid) {
  const grid_extent extent{40, 30};
  const struct {
    point p;
    std::uint32_t column, row;
  } cases[] = {
      {{0.0f, 0.0f}, 0, 0},   {{12.75f, 7.25f}, 12, 7}, {{39.999f, 29.999f}, 39, 29},   {{40.0f, 30.0f}, 39, 29},
      {{-0.5f, -3.0f}, 0, 0}, {{nan, nan}, 0, 0},       {{infinity, -infinity}, 39, 0}, {{3e38f, 1e10f}, 39, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(cell_of(c.p, extent), std::size_t{c.row} * extent.width + c.column);
  }
}

TEST(PeriodicGrid, OffsetsPastFourGibiCellsStayExact) {
  const grid_extent extent{70000, 70000};
  EXPECT_EQ(cell_of({69999.5f, 69999.5f}, extent), std::size_t{69999} * 70000 + 69999);
  EXPECT_EQ(offset_of(69999, 69999, extent), std::size_t{4899999999});
}

}  // namespace
}  // namespace arrakis
