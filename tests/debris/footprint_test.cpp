// Footprints and work amounts: the side, the in-grid part against the rasterizer's own bounds test cell by cell,
// the footprint kernel's fields, and the running totals and work amounts of batches against a direct count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/batch_plan.hpp"
#include "debris/constants.hpp"
#include "debris/footprint.hpp"
#include "debris/footprint_launch.hpp"
#include "debris/work_amount.hpp"
#include "debris/work_amount_launch.hpp"
#include "tests/support/frame_fixture.hpp"

namespace debris {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A particle whose fields are all zero except its cell position and its size in cells.
DebrisParticle particle_at(float x, float y, float size_in_cells) {
  DebrisParticle p{};
  p.cell_position = {x, y};
  p.size_in_cells = size_in_cells;
  return p;
}

// The rasterizer's bounds test on one axis of the whole square, at index i of the footprint.
bool inside(float start, std::uint64_t index, std::uint32_t resolution) {
  // The addition is in float, so for large indices it rounds and several indices can share one
  // coordinate.
  const float coordinate = start + static_cast<float>(index);
  return 0.0f <= coordinate && coordinate < static_cast<float>(resolution);
}

// The size is truncated first. For example, 4.9 becomes 4, 6 x 4 / 5 = 4 and 4 + 3 = 7, while 2048
// gives 2457 + 3. Negative sizes and NaN give 3, and infinity counts as 4294967295.
TEST(DebrisFootprint, TheSideIsSixFifthsOfTheTruncatedSizePlusThree) {
  const struct {
    float size;
    std::uint64_t side;
  } cases[] = {{0.0f, 3},
               {0.99f, 3},
               {1.0f, 4},
               {4.9f, 7},
               {5.0f, 9},
               {10.0f, 15},
               {50.0f, 63},
               {-7.0f, 3},
               {nan, 3},
               {2048.0f, 2460},
               {infinity, 6 * 4294967295ull / 5 + 3}};
  for (const auto& c : cases) EXPECT_EQ(footprint_side(c.size), c.side) << c.size;
}

// The span's coordinates, rising, are those of the indices that pass the bounds test, each once: checked over every
// index, or where the side is too long, over every index within 3000 of where the coordinates reach 0 and N.
void expect_span_is_the_inside(float position, float size, std::uint32_t resolution) {
  SCOPED_TRACE(::testing::Message() << "position " << position << ", size " << size << ", N " << resolution);
  const std::uint64_t side = footprint_side(size);
  // The span gives the first offset number, the count of offset numbers inside the grid, and the
  // start coordinate of index 0.
  const footprint_span span = footprint_span_of(position, side, static_cast<float>(resolution));
  // The span must end at or before the offset number of the footprint's last index.
  ASSERT_LE(span.first + span.length, offset_number(side - 1) + 1);
  std::vector<float> coordinates;
  // Every listed coordinate must lie in [0, N) and rise strictly. Strictly rising coordinates mean
  // no float is listed twice.
  for (std::uint64_t n = span.first; n < span.first + span.length; ++n) {
    const float coordinate = footprint_coordinate(span.start, n);
    ASSERT_TRUE(0.0f <= coordinate && coordinate < static_cast<float>(resolution)) << n;
    if (!coordinates.empty()) ASSERT_GT(coordinate, coordinates.back()) << n;
    coordinates.push_back(coordinate);
  }
  // Each index must pass the bounds test exactly when its coordinate is listed. The binary search
  // relies on the coordinates rising.
  const auto check = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t i = from; i < to && i < side; ++i) {
      const bool listed =
          std::binary_search(coordinates.begin(), coordinates.end(), span.start + static_cast<float>(i));
      ASSERT_EQ(inside(span.start, i, resolution), listed) << i;
    }
  };
  // The index whose coordinate lies 3000 before the given one.
  const auto before = [&](double coordinate) {
    // The index is approximately coordinate - start - 3000, clamped to [0, 2^62] before it is
    // converted.
    const double index = coordinate - static_cast<double>(span.start) - 3000.0;
    return index > 0.0 ? static_cast<std::uint64_t>(std::min(index, 0x1p62)) : std::uint64_t{0};
  };
  // Sides up to 100000 are checked in full. Longer ones are checked only in two windows of 6000
  // indices around where the coordinates cross 0 and N.
  if (side <= 100000) {
    check(0, side);
  } else {
    check(before(0.0), before(0.0) + 6000);
    check(before(resolution), before(resolution) + 6000);
  }
}

// The cases cover footprints inside the grid, over one or both borders, far outside and at a NaN
// position, a grid of 1 cell, and sizes so large that neighbouring indices round to the same
// float.
TEST(DebrisFootprint, TheInGridSpanIsWhatTheBoundsTestLetsThrough) {
  const struct {
    float position, size;
    std::uint32_t resolution;
  } cases[] = {
      {10.5f, 4.0f, 64},       {0.0f, 4.0f, 64},         {0.2f, 10.0f, 64},      {63.9f, 10.0f, 64},
      {64.0f, 3.0f, 64},       {65.4f, 3.0f, 64},        {-1.3f, 3.0f, 64},      {-200.0f, 3.0f, 64},
      {1e30f, 3.0f, 64},       {-1e30f, 3.0f, 64},       {nan, 3.0f, 64},        {32.0f, 500.0f, 64},
      {1.0f, 0.0f, 1},         {0.999f, 0.0f, 1},        {4095.5f, 50.0f, 4096}, {-3.0e7f, 6.0e7f, 4096},
      {2.0e9f, 4.0e9f, 65536}, {17.25f, infinity, 4096}, {0.5f, 2.0f, 3},        {5.0f, 4.0e7f, 16},
      {3.7f, 1.0e9f, 16},      {8.3f, 1.6e11f, 16},      {-2.5f, 1.0e10f, 11},   {15.9f, 3.0e7f, 16},
  };
  for (const auto& c : cases) expect_span_is_the_inside(c.position, c.size, c.resolution);
}

// Offsets number the floats of the indices in order: the indices themselves up to 2^24, then each float once.
TEST(DebrisFootprint, OffsetsAreTheFloatsOfTheIndicesEachOnce) {
  // The windows start at 0, straddle exact_offsets, and lie near 2^32 and 5153960000.
  for (const std::uint64_t from :
       {std::uint64_t{0}, exact_offsets - 3000, std::uint64_t{1} << 32, std::uint64_t{5153960000}}) {
    SCOPED_TRACE(from);
    for (std::uint64_t i = from; i < from + 6000; ++i) {
      const std::uint64_t n = offset_number(i);
      ASSERT_EQ(footprint_offset(n), static_cast<float>(i)) << i;
      // Up to exact_offsets the offset number is the index itself.
      if (i <= exact_offsets) ASSERT_EQ(n, i);
      const std::uint64_t next = offset_number(i + 1);
      // From one index to the next, the offset number either stays the same or rises by one.
      ASSERT_TRUE(next == n || next == n + 1) << i;
    }
  }
}

// However large a rock, its footprint holds no more cells than the grid: a rock of 1.6e11 cells at (8.3, 8.3)
// reaches only cell (0, 0), whose position 257 x 257 of its indices round to.
TEST(DebrisFootprint, ARockLargerThanTheGridHasNoMoreCellsThanTheGrid) {
  constexpr std::uint32_t n = 16;
  for (const float size : {20.0f, 1e3f, 1e5f, 4e7f, 1e9f, 1.6e11f, infinity})
    for (const float position : {-5.0f, 0.0f, 3.7f, 8.3f, 15.9f, 21.0f}) {
      const footprint f = footprint_of(particle_at(position, position, size), n);
      EXPECT_LE(f.cells(), n * n) << "size " << size << ", position " << position;
    }
  const DebrisParticle huge = particle_at(8.3f, 8.3f, 1.6e11f);
  const footprint f = footprint_of(huge, n);
  EXPECT_EQ(f.cells(), 1u);
  EXPECT_EQ(footprint_coordinate(f.columns.start, f.columns.first), 0.0f);
  // Index side / 2 lands at the particle's position, because the start is the position minus side
  // / 2. The loop counts, over the 8192 indices around it, those that pass the bounds test.
  const std::uint64_t side = footprint_side(huge.size_in_cells), centre = side / 2;
  std::uint64_t indices = 0;
  for (std::uint64_t i = centre - 4096; i < centre + 4096; ++i) indices += inside(f.columns.start, i, n) ? 1 : 0;
  EXPECT_EQ(indices, 257u);
}

// Worked example: size 12 gives side 17, so the columns run from 54.5 to 70.5 with 10 below 64,
// and the rows from -6.75 to 9.25 with 10 at or above 0. That makes 100 cells of 289.
TEST(DebrisFootprint, TheCellCountIsTheRectangleOfBothSpans) {
  const DebrisParticle p = particle_at(62.5f, 1.25f, 12.0f);
  const footprint f = footprint_of(p, 64);
  std::uint64_t direct = 0;
  const std::uint64_t side = footprint_side(p.size_in_cells);
  for (std::uint64_t row = 0; row < side; ++row)
    for (std::uint64_t column = 0; column < side; ++column)
      direct += inside(f.columns.start, column, 64) && inside(f.rows.start, row, 64) ? 1 : 0;
  EXPECT_EQ(f.cells(), direct);
  EXPECT_LT(f.cells(), side * side) << "the case lies over two borders";
  EXPECT_EQ(f.columns.start, 62.5f - static_cast<float>(side / 2));
}

// Resolution 64 over extent 32 gives 2 cells per unit.
Parameters run(std::uint8_t render_unmoved) {
  return {64, 32.0f, 1.0f, 1, 2.0f, 0.5f, 0.3f, 0.5f, 0, render_unmoved, {}, 0, 0};
}

// The position (5.25, 31.75) with size 1.5 becomes cell position (10.5, 63.5) and 3 cells, so the
// side is 6. The columns 7.5 to 12.5 are all inside, and the rows 60.5 to 65.5 have 4 inside. An
// unmoved particle draws only when render_unmoved is non-zero.
TEST(DebrisFootprint, TheKernelFieldsAndTheWorkOfUnmovedParticles) {
  const struct {
    std::uint8_t render_unmoved;
    bool moved;
    bool drawn;
  } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {0, true, true}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "render_unmoved " << int(c.render_unmoved) << ", moved " << c.moved);
    const DebrisConstants block = constants_of(run(c.render_unmoved));
    const DebrisPosition position{5.25f, 31.75f, 0.0f, 1.5f};
    DebrisParticle particle{};
    particle.start_position = {5.25f, c.moved ? 7.0f : 31.75f};
    // The work is preset to a non-zero value so that the unmoved cases prove the kernel writes 0.
    particle.work = 12345;
    place_footprint(position, block, particle);
    EXPECT_EQ(particle.cell_position.x, block.cells_per_unit * 5.25f);
    EXPECT_EQ(particle.cell_position.y, block.cells_per_unit * 31.75f);
    EXPECT_EQ(particle.size_in_cells, block.cells_per_unit * 1.5f);
    EXPECT_EQ(particle.work, c.drawn ? footprint_of(particle, 64).cells() : 0u);
    if (c.drawn) EXPECT_EQ(particle.work, 6u * 4u) << "side 6, four rows inside the grid";
  }
}

// A batch's particles: rocks inside, over the borders, far outside, not at a number, and two whose footprints
// together hold more than 2^32 cells.
std::vector<DebrisParticle> batch_of_rocks() {
  return {particle_at(10.5f, 10.5f, 4.0f),   particle_at(0.25f, 30.0f, 7.5f),  particle_at(-500.0f, 3.0f, 2.0f),
          particle_at(31.0f, 31.0f, 0.3f),   particle_at(63.9f, 63.9f, 20.0f), particle_at(20.0f, 20.0f, 2.0f),
          particle_at(32.0f, 32.0f, 1.0e6f), particle_at(40.0f, -0.5f, 3.0f),  particle_at(nan, 5.0f, 3.0f),
          particle_at(32.0f, 32.0f, 1.0e6f)};
}

TEST(DebrisWorkAmount, RunningTotalsAndWorkAmountsAgreeWithADirectCount) {
  // At 70000 cells a side, each of the two rocks of 1e6 cells covers the whole 70000 x 70000 =
  // 4.9e9 cells, which pushes the total past 2^32.
  constexpr std::uint32_t resolution = 70000;
  std::vector<DebrisParticle> particles = batch_of_rocks();
  const auto count = static_cast<std::uint32_t>(particles.size());
  std::vector<std::uint64_t> direct(count);  // the whole square's cells that pass the bounds test
  for (std::uint32_t i = 0; i < count; ++i) {
    // Particles 0 and 5 count as unmoved, with work 0, just as place_footprint gives them when
    // render_unmoved is 0.
    const bool unmoved = i == 0 || i == 5;
    const footprint f = footprint_of(particles[i], resolution);
    particles[i].work = unmoved ? 0 : f.cells();
    const std::uint64_t side = footprint_side(particles[i].size_in_cells);
    std::uint64_t columns = 0, rows = 0;
    for (std::uint64_t j = 0; j < side; ++j) {
      columns += inside(f.columns.start, j, resolution) ? 1 : 0;
      rows += inside(f.rows.start, j, resolution) ? 1 : 0;
    }
    direct[i] = unmoved ? 0 : columns * rows;
  }
  std::vector<std::uint64_t> sums(count);
  // sums[i] is the work of particles 0 through i inclusive, so a range's offset and work are
  // differences of these sums.
  accumulate_work(particles.data(), sums.data(), count);
  EXPECT_GT(sums.back(), std::uint64_t{1} << 32) << "the totals must not wrap";
  EXPECT_EQ(direct[2], 0u) << "far outside";
  EXPECT_EQ(direct[8], 0u) << "not a number";

  const struct {
    std::uint32_t first, count;
  } ranges[] = {{0, 1}, {0, 10}, {1, 1}, {0, 3}, {3, 7}, {5, 1}, {9, 1}, {4, 4}, {2, 1}, {7, 0}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(::testing::Message() << "first " << r.first << ", count " << r.count);
    std::uint64_t before = 0, within = 0;
    for (std::uint32_t i = 0; i < r.first + r.count; ++i) (i < r.first ? before : within) += direct[i];
    // The count is passed before the first index.
    const work_amount amount = work_amount_of(sums.data(), r.count, r.first);
    EXPECT_EQ(amount.work_offset, before);
    EXPECT_EQ(amount.total_work, within);
  }
}

class DebrisFootprintLaunch : public test_support::frame_fixture {};

// Every third particle keeps its start position and counts as unmoved. The others get a start y of
// -1 and count as moved.
TEST_F(DebrisFootprintLaunch, TheKernelsAndTheHostStepGiveWhatThePerItemFunctionsGive) {
  sycl::queue queue = test_support::library_queue();
  const DebrisConstants block = constants_of(run(0));
  constexpr std::uint32_t count = 300;
  std::vector<DebrisPosition> positions(batch_capacity);
  std::vector<DebrisParticle> particles(batch_capacity), expected(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Positions run from -4 to 36 by 0 to 32.4 units, which at 2 cells per unit puts some
    // footprints over the grid's borders.
    positions[i] = {static_cast<float>(i % 41) - 4.0f, static_cast<float>(i % 37) * 0.9f, 0.0f, 0.1f * (i % 29)};
    particles[i].start_position = {positions[i].x, i % 3 == 0 ? positions[i].y : -1.0f};
    expected[i] = particles[i];
    place_footprint(positions[i], block, expected[i]);
  }
  std::vector<std::uint64_t> sums(batch_capacity), expected_sums(count);
  accumulate_work(expected.data(), expected_sums.data(), count);
  work_amount amount{};
  {
    sycl::buffer<DebrisPosition> position_buffer(positions.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<DebrisParticle> particle_buffer(particles.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<DebrisConstants> constants(&block, sycl::range<1>(1));
    sycl::buffer<std::uint64_t> sum_buffer(sums.data(), sycl::range<1>(batch_capacity));
    // The order matters: footprints fill the work, the running totals read it, and the query reads
    // the totals.
    launch_footprints(queue, position_buffer, particle_buffer, constants, count);
    store_running_totals(particle_buffer, sum_buffer, count);
    // This asks for 200 particles starting at index 100, so the offset is the total through
    // particle 99.
    amount = query_work_amount(queue, sum_buffer, 200, 100);
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    // The particles are compared byte for byte against the per-item result.
    ASSERT_EQ(std::memcmp(&particles[i], &expected[i], sizeof particles[i]), 0) << i;
    ASSERT_EQ(sums[i], expected_sums[i]) << i;
  }
  EXPECT_EQ(amount.work_offset, expected_sums[99]);
  EXPECT_EQ(amount.total_work, expected_sums[299] - expected_sums[99]);
}

}  // namespace
}  // namespace debris
