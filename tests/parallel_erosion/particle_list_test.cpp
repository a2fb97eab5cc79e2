// Bands of rows and the layouts of active lists filed by band.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "parallel_erosion/particle_list.hpp"

namespace parallel_erosion {
namespace {

TEST(RowBandsTest, BandsAreAtLeastSixteenRowsAndTheLastTakesTheRest) {
  struct band_case {
    std::int64_t rows;
    std::int32_t count, rows_per_band;
  };
  for (const band_case& c : {band_case{2, 1, 2}, band_case{31, 1, 31}, band_case{32, 2, 16}, band_case{1000, 62, 16},
                             band_case{1024, 64, 16}, band_case{4096, 64, 64}}) {
    const row_bands bands(c.rows);
    EXPECT_EQ(bands.count, c.count) << c.rows << " rows";
    EXPECT_EQ(bands.rows_per_band, c.rows_per_band) << c.rows << " rows";
  }
  const row_bands bands(1000);
  EXPECT_EQ(bands.of(15.9f), 0);
  EXPECT_EQ(bands.of(16.0f), 1);
  EXPECT_EQ(bands.of(999.5f), 61) << "the last band takes the 8 rows left over";
  EXPECT_EQ(bands.of(-3.0f), 0);
  EXPECT_EQ(bands.of(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(bands.of(std::numeric_limits<float>::infinity()), 61);
}

// A filing gives each band room for the particles now in it and in its neighbours; once filled, work-items find
// their entries band by band, past empty bands and the room left over.
TEST(ListLayoutTest, WorkItemsFindTheirFiledEntriesPastEmptyBands) {
  const band_counts now{0, 3, 0, 0, 2, 0};
  const list_layout filing = list_layout::filing(now, 6);
  const std::uint32_t bases[] = {0, 3, 6, 9, 11, 13};  // room 3, 3, 3, 2, 2, 2: 15 entries for 5 particles
  for (std::int32_t b = 0; b < 6; ++b) EXPECT_EQ(filing.base[b], bases[b]) << "band " << b;

  const list_layout filled = filing.filled(band_counts{1, 0, 2, 0, 0, 2});
  ASSERT_EQ(filled.count(), 5u);
  const list_layout::entry expected[] = {{0, 0}, {6, 2}, {7, 2}, {13, 5}, {14, 5}};
  for (std::uint32_t g = 0; g < 5; ++g) {
    EXPECT_EQ(filled.entry_of(g).index, expected[g].index) << "work-item " << g;
    EXPECT_EQ(filled.entry_of(g).segment, expected[g].segment) << "work-item " << g;
  }

  const list_layout exact = list_layout::exact(band_counts{0, 2, 0, 1}, 4);
  ASSERT_EQ(exact.count(), 3u);
  EXPECT_EQ(exact.entry_of(2).index, 2u);
  EXPECT_EQ(exact.entry_of(2).segment, 3);
}

}  // namespace
}  // namespace parallel_erosion
