// The stamp instancer's per-item pieces: instance ids, where a stamp lands and which of its pixels a range of rows
// keeps, 64-bit offsets past 2^32, and bands of rows that give the same grids however the rows are split.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "stamp_instancer/instance_id.hpp"
#include "stamp_instancer/stamping.hpp"
#include "tests/stamp_instancer/stamp_reference.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace stamp_instancer;
using test_support::bits;
using test_support::same_bits;

TEST(StampingTest, InstanceIdsAreOneDrawFromTheIndexAndNeverZero) {
  const struct {
    std::uint64_t index;
    float id;
  } cases[] = {{0, 0.78876835f}, {1, 0.35340139f}, {2, 0.70680279f}, {3, 0.0602042f}, {303365711, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(instance_id(c.index), c.id) << c.index;
  // 303,365,711 is the only index of the 2^31 whose draw is 0.0 and not its own value.
  std::uint32_t state = 303365711u;
  EXPECT_EQ(kernel_random::draw(state), 0.0f);
}

TEST(StampingTest, StampsLandAtTheTruncatedPositionLessHalfTheirSize) {
  const struct {
    float position;
    std::int64_t pixels, origin;
  } cases[] = {{10.7f, 5, 8},  {10.7f, 4, 8}, {-0.7f, 1, 0},          {-0.7f, 3, -1},
               {-1.5f, 5, -3}, {3.0f, 0, 3},  {1e30f, 7, 2147483644}, {-1e30f, 4, -2147483650}};
  for (const auto& c : cases)
    EXPECT_EQ(stamp_origin(c.position, c.pixels), c.origin) << c.position << " with " << c.pixels;
}

TEST(StampingTest, SpansKeepThePixelsWithinTheRange) {
  const struct {
    std::int64_t origin, pixels, low, high;
    std::int64_t first, end;
  } cases[] = {{8, 5, 0, 16, 0, 5},    {-2, 5, 0, 16, 2, 5}, {13, 4, 0, 16, 0, 3},
               {30, 4, 0, 16, 0, -14}, {-9, 4, 0, 16, 9, 4}, {5, 20, 8, 12, 3, 7}};
  for (const auto& c : cases) {
    const pixel_span span = span_within(c.origin, c.pixels, c.low, c.high);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.end, c.end);
  }
}

// Offsets of stamps whose atlas holds 2^32 values or more, and of cells past 2^32, do not wrap.
TEST(StampingTest, OffsetsPast2To32DoNotWrap) {
  EXPECT_EQ(atlas_offset(3, std::uint64_t{65536} * 65536, 65536, 100, 5), 3 * (std::uint64_t{1} << 32) + 6553605);
  EXPECT_EQ(atlas_offset(2147483647, 4, 2, 1, 1), std::uint64_t{2147483647} * 4 + 3);
  const Parameters p = {70000, 70000, 65536, 65536, 65536, 65536, 1};
  const stamp_layout layout = stamp_layout::of(p);
  EXPECT_EQ(layout.stamp_pixels, std::uint64_t{1} << 32);
  EXPECT_EQ(stamp_origin(69999.5f, layout.stamp_height) * layout.width + 69999, std::int64_t{37231} * 70000 + 69999);
  const row_bands bands = row_bands::of(p.height);
  EXPECT_GE(bands.count * bands.rows_per_band, p.height);
  EXPECT_LT((bands.count - 1) * bands.rows_per_band, p.height);
  EXPECT_LE(bands.count, 256);
}

TEST(StampingTest, TransparentPixelsCountAsMinus99999) {
  EXPECT_EQ(stamped_value(0.0f, 5.0f), -99994.0f);
  EXPECT_EQ(stamped_value(-0.0f, 0.0f), -99999.0f);
  EXPECT_EQ(stamped_value(1.5f, 5.0f), 6.5f);
  EXPECT_EQ(bits(stamped_value(-2.0f, 2.0f)), bits(0.0f)) << "a stamp value is never -0.0";
}

// However the rows are split into bands, walking them gives the direct computation's grids.
TEST(StampingTest, AnySplitOfTheRowsGivesTheSameGrids) {
  constexpr std::int32_t W = 30, H = 50;
  const Parameters p = {W, H, 5, 12, 5, 4, 200};
  const std::vector<float> atlas = test_support::irregular_values(60, 3, 2.0f);
  std::vector<Instance> instances = stamp_reference::scattered_instances(200, p, 3, 4);
  const stamp_reference::grids terrain{test_support::noisy_hills(W, H, 2, 1.0f), std::vector<float>(W * H, -1.0f)};
  const stamp_reference::grids expected = stamp_reference::populate(terrain, atlas, instances, p);
  for (const std::int64_t rows : {1, 3, 7, 32, 50, 64}) {
    SCOPED_TRACE(::testing::Message() << rows << " rows a band");
    const row_bands bands = {rows, (H + rows - 1) / rows};
    stamp_reference::grids g = terrain;
    for (std::int64_t band = bands.count - 1; band >= 0; --band)
      stamp_band(stamp_layout::of(p), bands, band, instances.data(), p.instance_count, atlas.data(), g.heights.data(),
                 g.ids.data());
    EXPECT_TRUE(same_bits(g.heights, expected.heights, W));
    EXPECT_TRUE(same_bits(g.ids, expected.ids, W));
  }
}

}  // namespace
