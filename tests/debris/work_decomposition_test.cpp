// The work decomposition: the walking form gives every work index the particle and cell the flat form gives,
// for any chunking, both cover exactly the in-grid cells of the whole squares, and the launch visits each once.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/footprint.hpp"
#include "debris/work_amount.hpp"
#include "debris/work_decomposition.hpp"
#include "kernels/device_atomic.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace debris {
namespace {

// A rock that is not drawn gets zero work, so it owns no footprint cells.
struct rock {
  float x, y, size;
  bool drawn;
};

struct batch_case {
  const char* name;
  std::uint32_t resolution;
  std::vector<rock> rocks;
  // first and count pick the range of particles that makes up the batch; rocks before first still
  // add to the running sums.
  std::uint32_t first, count;
};

std::vector<batch_case> batch_cases() {
  std::vector<rock> many;
  for (std::uint32_t i = 0; i < 300; ++i)
    many.push_back(
        {float(i % 37) * 1.9f - 3.0f, float(i % 23) * 2.9f - 2.0f, 0.3f + 0.05f * float(i % 61), i % 7 != 3});
  return {
      {"one small rock", 32, {{10.5f, 12.25f, 1.5f, true}}, 0, 1},
      {"work 0 between others",
       32,
       {{5.0f, 5.0f, 3.0f, true}, {9.0f, 9.0f, 3.0f, false}, {20.0f, 3.0f, 2.0f, true}},
       0,
       3},
      {"over every border",
       24,
       {{0.3f, 0.3f, 9.0f, true}, {23.9f, 0.1f, 9.0f, true}, {23.5f, 23.5f, 9.0f, true}, {-2.0f, 23.0f, 9.0f, true}},
       0,
       4},
      {"far outside and not a number",
       24,
       {{-900.0f, 5.0f, 4.0f, true},
        {6.0f, 6.0f, 4.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), 6.0f, 4.0f, true}},
       0,
       3},
      {"a huge rock beside tiny ones",
       40,
       {{2.0f, 2.0f, 0.2f, true}, {20.0f, 17.0f, 400.0f, true}, {39.5f, 1.0f, 0.0f, true}, {3.0f, 30.0f, 1.0f, true}},
       0,
       4},
      {"a range that starts later",
       32,
       {{5.0f, 5.0f, 6.0f, true},
        {6.0f, 5.0f, 6.0f, true},
        {7.0f, 9.0f, 0.9f, true},
        {31.5f, 31.5f, 6.0f, true},
        {8.0f, 8.0f, 6.0f, true}},
       2,
       2},
      {"all without work", 16, {{5.0f, 5.0f, 2.0f, false}, {6.0f, 6.0f, 2.0f, false}}, 0, 2},
      {"many", 64, many, 17, 250},
  };
}

struct prepared {
  std::vector<DebrisParticle> particles;
  std::vector<std::uint64_t> sums;
  footprint_batch batch;
};

prepared prepare(const batch_case& c) {
  prepared p;
  for (const rock& r : c.rocks) {
    DebrisParticle particle{};
    particle.cell_position = {r.x, r.y};
    particle.size_in_cells = r.size;
    // A drawn rock's work is the number of cells in its footprint on this grid, which may be fewer
    // than its whole square near an edge.
    particle.work = r.drawn ? footprint_of(particle, c.resolution).cells() : 0;
    p.particles.push_back(particle);
  }
  p.sums.resize(p.particles.size());
  // Running sums are taken over every particle, not just the batch's range, so a later first still
  // indexes the right sums.
  accumulate_work(p.particles.data(), p.sums.data(), static_cast<std::uint32_t>(p.particles.size()));
  // The batch's work amount is measured from the sums over its own range alone.
  p.batch = {c.first, c.count, work_amount_of(p.sums.data(), c.count, c.first), c.resolution};
  return p;
}

using cell_key = std::tuple<std::uint32_t, float, float, std::uint32_t, std::uint32_t>;

// The key holds both the float position and the integer cell, so a mismatch in either one fails
// the comparison.
cell_key key_of(const footprint_cell& cell) { return {cell.particle, cell.x, cell.y, cell.column, cell.row}; }

TEST(DebrisWorkDecomposition, WalkingAndFlatFormsAgreeOnEveryWorkIndexForAnyChunking) {
  for (const batch_case& c : batch_cases()) {
    SCOPED_TRACE(c.name);
    const prepared p = prepare(c);
    const std::uint64_t total = p.batch.work.total_work;
    std::vector<cell_key> flat;
    for (std::uint64_t i = 0; i < total; ++i)
      flat.push_back(key_of(flat_footprint_cell(p.sums.data(), p.particles.data(), p.batch, i)));
    // Chunk 1 splits at every index, 7 splits at odd places, and total + 1 walks the whole batch
    // in a single call.
    for (const std::uint64_t chunk : {std::uint64_t{1}, std::uint64_t{7}, footprint_chunk, total + 1}) {
      SCOPED_TRACE(chunk);
      std::vector<cell_key> walked;
      // Chunks are half-open and cut at total: with total 10 and chunk 7 they are [0, 7) and [7,
      // 10).
      for (std::uint64_t begin = 0; begin < total; begin += chunk)
        walk_footprint_cells(p.sums.data(), p.particles.data(), p.batch, begin, std::min(begin + chunk, total),
                             [&](const footprint_cell& cell) { walked.push_back(key_of(cell)); });
      // The walk must give the same cells in the same order, across any chunk boundaries.
      ASSERT_EQ(walked, flat);
    }
  }
}

// What the whole squares give: for each drawn particle of the range, every (column, row) of its F x F square
// whose coordinates pass the rasterizer's bounds test, in rows of F cells.
std::vector<cell_key> whole_square_cells(const batch_case& c, const prepared& p) {
  std::vector<cell_key> cells;
  const auto n = static_cast<float>(c.resolution);
  for (std::uint32_t i = c.first; i < c.first + c.count; ++i) {
    const DebrisParticle& particle = p.particles[i];
    // Undrawn particles have zero work, so the flat form never reaches them.
    if (particle.work == 0) continue;
    const std::uint64_t side = footprint_side(particle.size_in_cells);
    // Integer division before the cast: a side of 5 gives a half of 2, so the square starts two
    // cells before the position.
    const float half = static_cast<float>(side / 2);
    for (std::uint64_t k = 0; k < side * side; ++k) {
      // k % side is the column offset and k / side the row offset; with side 3, k = 4 is offset
      // (1, 1).
      const float x = (particle.cell_position.x - half) + static_cast<float>(k % side);
      const float y = (particle.cell_position.y - half) + static_cast<float>(k / side);
      // A NaN coordinate fails every comparison, so a particle at NaN adds no cells.
      if (0.0f <= x && x < n && 0.0f <= y && y < n)
        cells.emplace_back(i, x, y, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    }
  }
  return cells;
}

TEST(DebrisWorkDecomposition, TheFlatFormVisitsTheInGridCellsOfTheWholeSquaresInTheirOrder) {
  for (const batch_case& c : batch_cases()) {
    SCOPED_TRACE(c.name);
    const prepared p = prepare(c);
    std::vector<cell_key> flat;
    for (std::uint64_t i = 0; i < p.batch.work.total_work; ++i)
      flat.push_back(key_of(flat_footprint_cell(p.sums.data(), p.particles.data(), p.batch, i)));
    EXPECT_EQ(flat, whole_square_cells(c, p));
  }
}

class DebrisWorkDecompositionLaunch : public test_support::frame_fixture {};

TEST_F(DebrisWorkDecompositionLaunch, TheLaunchVisitsEveryCellOfTheBatchOnce) {
  sycl::queue queue = test_support::library_queue();
  const test_support::thread_count_guard threads(4);
  for (const batch_case& c : batch_cases()) {
    SCOPED_TRACE(c.name);
    prepared p = prepare(c);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> expected;
    // Tuple fields 4 and 3 are row and column; overlapping squares count the shared cell once per
    // particle.
    for (const cell_key& cell : whole_square_cells(c, p)) ++expected[{std::get<4>(cell), std::get<3>(cell)}];
    std::vector<std::uint32_t> visits(std::size_t{c.resolution} * c.resolution, 0);
    {
      sycl::buffer<std::uint64_t> sums(p.sums.data(), sycl::range<1>(p.sums.size()));
      sycl::buffer<DebrisParticle> particles(p.particles.data(), sycl::range<1>(p.particles.size()));
      sycl::buffer<std::uint32_t, 2> visit_grid(visits.data(), sycl::range<2>(c.resolution, c.resolution));
      // The callback builds its accessor from the handler and returns the per-cell function the
      // kernel runs.
      for_each_footprint_cell(queue, sums, particles, p.batch, [&](sycl::handler& cgh) {
        const sycl::accessor grid{visit_grid, cgh, sycl::read_write};
        return [grid](const footprint_cell& cell) {
          // Overlapping footprints can hit the same cell from different work items, so the count
          // is added atomically.
          kernels::device_atomic<std::uint32_t>(grid[sycl::id<2>(cell.row, cell.column)]).fetch_add(1u);
        };
      });
    }
    // Every cell is checked, so a visit where none is expected also fails.
    for (std::uint32_t row = 0; row < c.resolution; ++row)
      for (std::uint32_t column = 0; column < c.resolution; ++column) {
        const auto found = expected.find({row, column});
        ASSERT_EQ(visits[std::size_t{row} * c.resolution + column], found == expected.end() ? 0u : found->second)
            << row << ", " << column;
      }
  }
}

}  // namespace
}  // namespace debris
