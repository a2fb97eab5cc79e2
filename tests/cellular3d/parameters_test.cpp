// The cellular record's refusals, the frequency a run takes, the lattice it builds and its memory estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "cellular3d/parameters.hpp"
#include "tests/support/refusal_table.hpp"
#include "usable_record.hpp"

namespace cellular3d {
namespace {

using text = std::optional<std::string_view>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();

const Parameters usable = record(64, 48, 16.0f, 1.0f);

TEST(CellularParameters, EachBadFieldGivesItsText) {
  const text size = "cellular noise needs a width and height of at least 1";
  const text vertical =
      "the vertical cell scale ((frequency x z_stretch) x height_range) / world_size must be finite and above 0, with "
      "a finite reciprocal";
  const text lattice = "the lattice must have fewer than 2^31 cells";
  const test_support::refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"width 0", [](Parameters& p) { p.width = 0; }, size},
      {"negative height", [](Parameters& p) { p.height = -1; }, size},
      {"negative extent_x", [](Parameters& p) { p.extent_x = -1.0f; }, "extent_x must be finite and not negative"},
      {"NaN extent_y", [](Parameters& p) { p.extent_y = nan; }, "extent_y must be finite and not negative"},
      {"infinite z_stretch", [](Parameters& p) { p.z_stretch = infinity; },
       "z_stretch must be finite and not negative"},
      {"negative height_range", [](Parameters& p) { p.height_range = -0.5f; },
       "height_range must be finite and not negative"},
      {"world_size 0", [](Parameters& p) { p.world_size = 0.0f; }, "world_size must be finite and above 0"},
      {"NaN world_size", [](Parameters& p) { p.world_size = nan; }, "world_size must be finite and above 0"},
      {"negative frequency", [](Parameters& p) { p.frequency = -1.0f; }, "frequency must not be negative"},
      {"frequency 0", [](Parameters& p) { p.frequency = 0.0f; }, vertical},
      {"z_stretch 0", [](Parameters& p) { p.z_stretch = 0.0f; }, vertical},
      {"vertical scale without a finite reciprocal", [](Parameters& p) { p.height_range = 1e-44f; }, vertical},
      {"vertical scale overflowing", [](Parameters& p) { p.z_stretch = 1e38f, p.world_size = 1e-10f; }, vertical},
      // The cap makes the frequency 0: nothing is left of the vertical scale.
      {"extent beyond the float range once multiplied", [](Parameters& p) { p.extent_x = 1e38f; }, vertical},
      {"huge but finite extent", [](Parameters& p) { p.extent_x = 1e30f; }, lattice},
      {"zero extents, NaN or infinite frequency, any jitter, mask strength or generator",
       [](Parameters& p) {
         p.extent_x = p.extent_y = 0.0f, p.frequency = nan, p.jitter_x = infinity, p.mask_strength = nan,
         p.generator = -7;
       },
       std::nullopt},
      {"infinite frequency", [](Parameters& p) { p.frequency = infinity; }, std::nullopt},
  };
  test_support::expect_refusals(usable, cases, [](const Parameters& p) { return refusal(p); });
}

// The frequency a run takes, and the lattice built from the record once the export wrote it back.
TEST(CellularParameters, FrequencyAndLatticeSizes) {
  const struct {
    const char* what;
    Parameters record;
    float frequency;  // NaN: compare approximately with the worked value below
    std::int64_t cx, cy, cz;
  } cases[] = {
      {"capped to 1e8 cells", record(1024, 1024, 100.0f, 10.0f), nan, 984, 984, 103},
      {"600 runs as 512", record(64, 48, 600.0f, 0.05f), 512.0f, 30, 30, 517},
      {"NaN runs as 512", record(64, 48, nan, 0.05f), 512.0f, 30, 30, 517},
      {"width 1", record(1, 48, 16.0f, 1.0f), 16.0f, 5, 20, 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const lattice_estimate e = estimate_lattice(c.record);
    if (std::isnan(c.frequency))
      EXPECT_NEAR(e.frequency, 98.0602f, 5e-5f);
    else
      EXPECT_EQ(e.frequency, c.frequency);
    Parameters written = c.record;
    written.frequency = e.frequency;
    const lattice_shape shape = shape_of(written);
    EXPECT_EQ(shape.cell_count[0], c.cx);
    EXPECT_EQ(shape.cell_count[1], c.cy);
    EXPECT_EQ(shape.cell_count[2], c.cz);
  }
  // The worked example: 1005 x 1005 x 105 cells expected, 106,052,624 in float, shrunk to about 1e8.
  const lattice_estimate e = estimate_lattice(record(1024, 1024, 100.0f, 10.0f));
  EXPECT_NEAR(e.cells_z * (e.cells_y * e.cells_x), 1e8f, 100.0f);
  Parameters written = record(1024, 1024, e.frequency, 10.0f);
  EXPECT_NEAR(shape_of(written).cell_scale[0], 0.9576f, 1e-4f);
}

// The record of a fuzzing run whose lattice took 1.7 GB over a 23 x 23 terrain that lies below it: 2.9 million
// levels per height unit, with margins alone across.
Parameters low_terrain_record() {
  return {.width = 23,
          .height = 23,
          .frequency = 0.25f,
          .mask_strength = 0.0609375f,
          .extent_x = 1.0f,
          .extent_y = 0.5703125f,
          .height_range = 1.0f,
          .jitter_x = 0.546875f,
          .jitter_y = 1.3828125f,
          .jitter_z = 1.0f,
          .seed = 0x3acccccc,
          .world_size = std::bit_cast<float>(0x33bbb1bau),
          .z_stretch = 1.0f,
          .generator = 0};
}

// Levels above the highest that the terrain can fill (its top in lattice units plus half the vertical jitter),
// and one above it, are left out: at least 5 remain. usable has 16 levels per height unit and 21 levels in all.
TEST(CellularParameters, LatticeLeavesOutLevelsAboveTheTerrain) {
  const struct {
    const char* what;
    Parameters record;
    float top;
    std::int64_t cz;
  } cases[] = {
      {"no terrain top", usable, infinity, 21},
      {"terrain top 0.5: level 8 and half a level of jitter", usable, 0.5f, 13},
      {"terrain top 0.5, jitter_z -8",
       [] {
         Parameters p = usable;
         p.jitter_z = -8.0f;
         return p;
       }(),
       0.5f, 17},
      {"terrain top 0.5, jitter_z 40",
       [] {
         Parameters p = usable;
         p.jitter_z = 40.0f;
         return p;
       }(),
       0.5f, 21},
      {"terrain top 0.5, NaN jitter_z",
       [] {
         Parameters p = usable;
         p.jitter_z = nan;
         return p;
       }(),
       0.5f, 21},
      {"terrain top above the lattice", usable, 10.0f, 21},
      {"terrain below the lattice", usable, -0.4375f, 5},
      {"every height NaN", usable, -infinity, 5},
      {"fuzzed record over its terrain", low_terrain_record(), -0.4375f, 5},
      {"fuzzed record over a terrain at 1e-6", low_terrain_record(), 1e-6f, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shape_of(c.record, c.top).cell_count[2], c.cz);
    EXPECT_EQ(shape_of(c.record, c.top).cell_count[0], shape_of(c.record).cell_count[0]);
  }
  EXPECT_EQ(shape_of(low_terrain_record()).cell_count[2], 2860353);
}

// The expected run: 12 bytes per pixel plus 24 per cell of the estimated lattice, in float, truncated.
TEST(CellularParameters, ExpectedMemoryEstimate) {
  const struct {
    const char* what;
    Parameters record;
    std::uint64_t bytes;
  } cases[] = {
      {"capped worked example: 12 MiB of grids and 24 x 1e8 cells in float", record(1024, 1024, 100.0f, 10.0f),
       2'412'582'912},
      {"one pixel, capped: the expected lattice, not the margins the render makes", record(1, 1, 100.0f, 10.0f),
       2'400'000'000},
      {"145 x 145 x 145 cells over 64 x 64 pixels", record(64, 64, 140.0f, 1.0f), 12 * 64 * 64 + 24 * 145 * 145 * 145},
      {"infinite frequency over 8 x 8 pixels, capped", record(8, 8, infinity, 1.0f), 2'400'000'512},
      {"grids too large for 64 bits saturate", record(INT32_MAX, INT32_MAX, 0.0f, 1.0f),
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expected_memory_estimate(c.record), c.bytes);
  }
}

// The estimate is the expected run's, or 12 bytes per pixel and 24 per cell that the render makes where that is
// more: where the cap lowered the frequency and the margins, which do not shrink with it, hold most of the cells.
// The render makes the whole lattice where pixels are as fine as cells, only the columns its pixels reach where
// cells are finer, without the levels above the terrain.
TEST(CellularParameters, MemoryEstimateCoversTheCellsTheRenderMakes) {
  Parameters flat_and_tall = record(23, 23, 16.0f, 0.0f);
  flat_and_tall.world_size = 1e-7f;
  const struct {
    const char* what;
    Parameters record;
    float top;
    std::uint64_t cells;
    bool render_makes_more;
  } cases[] = {
      {"usable", usable, infinity, 20 * 20 * 21, false},
      {"usable over a low terrain", usable, 0.1f, 20 * 20 * 7, false},
      {"capped to the worked example's lattice", record(1024, 1024, 100.0f, 10.0f), infinity, 984 * 984 * 103, false},
      {"infinite frequency over 8 x 8 pixels: 40 x 40 of 407 x 407 columns", record(8, 8, infinity, 1.0f), infinity,
       40 * 40 * 464, false},
      {"capped, margins alone across", flat_and_tall, infinity, 5 * 5 * std::uint64_t{46784289}, true},
      {"capped, margins alone across, low terrain", flat_and_tall, 1e-6f, 5 * 5 * 52, false},
      {"fuzzed record", low_terrain_record(), -0.4375f, 5 * 5 * 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t pixels = static_cast<std::uint64_t>(c.record.width) * c.record.height;
    const std::uint64_t made = 12 * pixels + 24 * c.cells, expected = expected_memory_estimate(c.record);
    EXPECT_EQ(made > expected, c.render_makes_more);
    EXPECT_EQ(memory_estimate(c.record, c.top), std::max(made, expected));
  }
}

}  // namespace
}  // namespace cellular3d
