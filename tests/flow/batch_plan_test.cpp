// The batch plan: how many batches, which walks are short and long, and the weight of a batch's visits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "flow/batch_plan.hpp"

namespace flow {
namespace {

struct batch_counts {
  std::int32_t short_count, long_count;
  bool operator==(const batch_counts&) const = default;
};

// The counts of every batch, walking the plan as a driver does.
std::vector<batch_counts> counts_of(const batch_plan& plan) {
  std::vector<batch_counts> counts;
  for (std::int32_t first = 0; first < plan.points(); first += plan.batch_size()) {
    const batch b = plan.at(first);
    EXPECT_EQ(b.first, first);
    EXPECT_EQ(b.long_first(), first + b.short_count);
    counts.push_back({b.short_count, b.long_count});
  }
  return counts;
}

std::vector<batch_counts> repeated(int times, batch_counts counts) { return std::vector<batch_counts>(times, counts); }

TEST(BatchPlan, SplitsThePointsIntoAtMost32BatchesWithAtMost262144LongWalks) {
  const struct {
    std::int32_t points;
    std::vector<batch_counts> batches;
  } cases[] = {
      {1, {{1, 0}}},
      {31, repeated(31, {1, 0})},
      {32, repeated(32, {0, 1})},
      {100, repeated(25, {1, 3})},
      {262144, repeated(32, {0, 8192})},
      {262145,
       [] {
         std::vector<batch_counts> b = repeated(31, {1, 8192});
         b.push_back({0, 8162});
         return b;
       }()},
      {1000000, repeated(32, {23058, 8192})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    const batch_plan plan(c.points, 4096, 4096, 0.5f);
    EXPECT_EQ(counts_of(plan), c.batches);
  }
}

TEST(BatchPlan, WalkLengthsAndStepsFollowTheWidth) {
  const struct {
    std::int32_t width;
    float factor;
    float long_length, short_length;
    std::uint32_t long_steps;
  } cases[] = {
      {1024, 0.5f, 514.0f, 16.0f, 514u}, {10, 0.5f, 7.0f, 7.0f, 7u},  // a short walk counts its length up to 16 only
      {3, 0.25f, 2.75f, 2.75f, 2u},                                   // the step budget truncates
      {100, 0.125f, 14.5f, 14.5f, 14u},  {1, 0.0f, 2.0f, 2.0f, 2u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const batch_plan plan(100, c.width, 1, c.factor);
    EXPECT_EQ(plan.long_length(), c.long_length);
    EXPECT_EQ(plan.long_length(), long_walk_length(c.width, c.factor));
    EXPECT_EQ(plan.short_length(), c.short_length);
    EXPECT_EQ(long_walk_steps(plan.long_length()), c.long_steps);
  }
  EXPECT_EQ(long_walk_length(3, 1.0f / 3.0f), std::fma(3.0f, 1.0f / 3.0f, 2.0f)) << "one rounding";
}

// The weight worked out in double: x spreads (S + L) x (short + F) over D = S short + L F, and the weight moves x
// toward n / D by 0.25 + 0.7 n / cells.
double direct_weight(double n, double cells, double s, double l, double short_count, double share) {
  const double d = s * short_count + l * share;
  const double x = (s + l) * (short_count + share) / d;
  return x - (0.25 + 0.7 * n / cells) * (x - n / d);
}

TEST(BatchPlan, TheWeightMovesTheBatchShareTowardThePointsPerStep) {
  const struct {
    std::int32_t points, width, height;
    float factor;
  } cases[] = {{100, 10, 10, 0.5f},
               {100, 64, 64, 1.0f},
               {262145, 600, 600, 0.5f},
               {1000000, 1000, 1000, 0.25f},
               {4096, 64, 64, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    const batch_plan plan(c.points, c.width, c.height, c.factor);
    const double cells = double(c.width) * c.height;
    for (std::int32_t first = 0; first < plan.points(); first += plan.batch_size()) {
      const batch b = plan.at(first);
      const double expected =
          direct_weight(c.points, cells, plan.short_length(), plan.long_length(), b.short_count, plan.long_share());
      EXPECT_NEAR(b.weight, expected, 1e-5 * std::abs(expected)) << first;
    }
  }
  // Fewer than 32 points: no long share, so D counts the one short walk alone.
  const batch_plan few(31, 100, 100, 0.5f);
  EXPECT_EQ(few.long_share(), 0);
  EXPECT_NEAR(few.at(0).weight, direct_weight(31, 1e4, 16, 52, 1, 0), 1e-6);
}

}  // namespace
}  // namespace flow
