// The order of kept speed marks: later batches above earlier ones, later steps above earlier ones in a batch,
// larger marks above smaller ones in a step, every mark above none, for the whole range of batches and steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "debris/batch_plan.hpp"
#include "debris/speed_marks.hpp"

namespace debris {
namespace {

constexpr float largest = std::numeric_limits<float>::max();
constexpr std::uint64_t last_batch =
    (std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + batch_capacity - 1) / batch_capacity - 1;

TEST(DebrisSpeedMarks, LaterBatchThenLaterStepThenLargerMarkIsKept) {
  struct {
    const char* what;
    std::uint64_t lower, higher;
  } const cases[] = {
      {"any mark above none", unmarked, kept_mark(batch_stamp(0), 0, 0.0f)},
      {"next step, smaller mark", kept_mark(batch_stamp(0), 0, largest), kept_mark(batch_stamp(0), 1, 0.0f)},
      {"same step, larger mark", kept_mark(batch_stamp(3), 7, 0.25f), kept_mark(batch_stamp(3), 7, 0.5f)},
      {"next batch, first step", kept_mark(batch_stamp(0), 1999, largest), kept_mark(batch_stamp(1), 0, 0.0f)},
      {"the last batch", kept_mark(batch_stamp(last_batch - 1), 1999, largest),
       kept_mark(batch_stamp(last_batch), 0, 0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(c.lower, c.higher);
    std::uint64_t cell = c.higher;
    keep_mark(cell, c.lower);
    EXPECT_EQ(cell, c.higher);
    cell = c.lower;
    keep_mark(cell, c.higher);
    EXPECT_EQ(cell, c.higher);
  }
  EXPECT_EQ(last_batch, (std::uint64_t{1} << 22) - 1);
}

TEST(DebrisSpeedMarks, TheTrailTakesTheKeptMarkOrKeepsTheCallersValue) {
  for (const float mark : {0.0f, 1e-40f, 0.001f, 123.5f, largest}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(trail_cell(kept_mark(batch_stamp(last_batch), 1999, mark), -7.0f), mark);
    EXPECT_EQ(trail_cell(kept_mark(batch_stamp(0), 0, mark), -7.0f), mark);
  }
  EXPECT_EQ(trail_cell(unmarked, -7.0f), -7.0f);
}

}  // namespace
}  // namespace debris
