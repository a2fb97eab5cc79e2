// Several regular iterations per launch against one launch per pass: whatever the number of strips, the depth of a
// launch and the order of the strips, the fused launches give the bits of the passes run one after the other over
// the whole level.
#include "thermal/fused_iterations.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using grid = std::vector<float>;

struct level_state {
  std::int64_t rows, columns;
  grid heights, sediment, erosion, erosion_mask, sediment_mask;  // an empty mask is not in use
};

constexpr float removal = 0.3f;

// The threshold is on for the first talus_end iterations, as on every level but the coarsest.
thermal::regular_values values_at(std::int32_t iteration, std::int32_t talus_end) {
  const thermal::weathering_law law{1.0f, 0.5f, 0.2f, 1.0f, 1.0f, 1.0f};
  if (iteration < talus_end) return {law, 0.5f};
  thermal::weathering_law without = law;
  without.talus_slope = 0.0f;
  return {without, 0.0f};
}

const float* mask_of(const grid& mask) { return mask.empty() ? nullptr : mask.data(); }

// One launch per pass, each over the whole level.
void run_passes(level_state& g, std::int32_t iterations, std::int32_t talus_end) {
  const std::size_t cells = g.heights.size();
  grid descent(cells), heights_next(cells), sediment_next(cells);
  for (std::int32_t i = 0; i < iterations; ++i) {
    const thermal::regular_values values = values_at(i, talus_end);
    const thermal::release_grids release{g.heights.data(), g.sediment.data(), g.erosion.data(), mask_of(g.erosion_mask),
                                         descent.data(),   nullptr,           nullptr,          g.rows,
                                         g.columns};
    for (std::int64_t r = 0; r < g.rows; ++r) thermal::regular_release_row(release, r, values.law, values.talus_drop);
    const thermal::transfer_grids transfer{
        g.heights.data(),         g.sediment.data(),   descent.data(),       nullptr, nullptr,
        mask_of(g.sediment_mask), heights_next.data(), sediment_next.data(), g.rows,  g.columns};
    for (std::int64_t r = 0; r < g.rows; ++r) thermal::regular_transfer_row(transfer, r, removal);
    g.heights.swap(heights_next);
    g.sediment.swap(sediment_next);
  }
}

// Launches of at most the layout's depth, their strips from the last to the first.
void run_fused(level_state& g, const thermal::strip_layout& layout, std::int32_t iterations, std::int32_t talus_end) {
  const std::int64_t per_strip = layout.scratch_floats(g.columns);
  grid scratch(static_cast<std::size_t>(layout.strips * per_strip), -1.0f);
  grid heights_next(g.heights.size(), -2.0f), sediment_next(g.sediment.size(), -2.0f);
  for (std::int32_t done = 0; done < iterations;) {
    const std::int32_t count = std::min(layout.depth, iterations - done);
    const thermal::fused_grids grids{g.heights.data(),
                                     g.sediment.data(),
                                     g.erosion.data(),
                                     mask_of(g.erosion_mask),
                                     mask_of(g.sediment_mask),
                                     heights_next.data(),
                                     sediment_next.data(),
                                     g.rows,
                                     g.columns};
    for (std::int64_t strip = layout.strips - 1; strip >= 0; --strip)
      thermal::fused_strip(grids, layout, strip, count, removal, scratch.data() + strip * per_strip,
                           [&](std::int32_t i) { return values_at(done + i, talus_end); });
    g.heights.swap(heights_next);
    g.sediment.swap(sediment_next);
    done += count;
  }
}

TEST(FusedIterations, GiveTheBitsOfOneLaunchPerPass) {
  const struct {
    std::int64_t rows, columns, strips;
    std::int32_t depth, iterations, talus_end;
    bool masked;
  } cases[] = {
      {37, 29, 1, 4, 7, 3, false},   // one strip, a last launch of three
      {37, 29, 3, 2, 5, 5, true},    // strips of 12 and 13 rows
      {45, 131, 4, 3, 10, 4, true},  // the threshold goes off inside a launch
      {23, 17, 5, 1, 3, 0, false},   // one iteration per launch
      {9, 40, 2, 4, 9, 6, true},     // margins reaching past both edges of the level
      {61, 3, 7, 3, 8, 8, false},    // a level without interior columns but one
      {2, 5, 2, 3, 5, 2, true},      // strips of a single row, every row on the outermost ring
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) + ", " + std::to_string(c.strips) +
                 " strips, depth " + std::to_string(c.depth));
    const auto width = static_cast<std::int32_t>(c.columns), height = static_cast<std::int32_t>(c.rows);
    const std::size_t cells = static_cast<std::size_t>(c.rows * c.columns);
    const grid no_mask;
    level_state passes{c.rows,
                       c.columns,
                       noisy_hills(width, height, 21),
                       grid(cells, 0.01f),
                       grid(cells, 0.5f),
                       c.masked ? noisy_mask(width, height, 22) : no_mask,
                       c.masked ? noisy_mask(width, height, 23) : no_mask};
    level_state fused = passes;
    run_passes(passes, c.iterations, c.talus_end);
    run_fused(fused, thermal::strip_layout{c.rows, c.strips, c.depth}, c.iterations, c.talus_end);
    EXPECT_TRUE(same_bits(fused.heights, passes.heights)) << "heights";
    EXPECT_TRUE(same_bits(fused.sediment, passes.sediment)) << "sediment";
    EXPECT_TRUE(same_bits(fused.erosion, passes.erosion)) << "erosion";
  }
}

TEST(FusedIterations, ALayoutHasAStripPerThreadAtMostAndRunsAnIterationAtLeast) {
  for (const std::int64_t side : {1, 16, 64, 128, 1000})
    for (const std::int64_t threads : {1, 2, 8, 64}) {
      const thermal::strip_layout layout = thermal::make_strip_layout(side, side + 1, threads);
      EXPECT_EQ(layout.rows, side);
      EXPECT_GE(layout.strips, 1);
      EXPECT_LE(layout.strips, std::min(side, threads));
      EXPECT_GE(layout.depth, 1);
    }
}

}  // namespace
}  // namespace thermal_test
