// One particle's flow launch over small terrains whose outcome is known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "parallel_erosion/particle_walk.hpp"

namespace parallel_erosion {
namespace {

struct terrain {
  std::int64_t columns = 40, rows = 14;
  std::vector<float> heights;

  explicit terrain(const std::function<float(std::int64_t column)>& profile) : heights(columns * rows) {
    for (std::int64_t r = 0; r < rows; ++r)
      for (std::int64_t c = 0; c < columns; ++c) heights[r * columns + c] = profile(c);
  }
  terrain_view view() const { return {heights.data(), columns, rows}; }
};

// 32 unit directions in table order, as the erosion object builds them before shuffling.
std::vector<sycl::vec<float, 2>> unshuffled_directions() {
  std::vector<sycl::vec<float, 2>> table;
  for (int i = 0; i < 32; ++i) {
    const float angle = (1.0f / 32.0f) * (6.2831855f * static_cast<float>(i));
    table.push_back({std::cos(angle), std::sin(angle)});
  }
  return table;
}

Particle particle_at(float x, float y, std::int32_t total_steps = 10, std::int32_t uphill_steps = 0) {
  Particle p{};
  p.position = {x, y};
  p.total_steps = total_steps;
  p.uphill_steps = uphill_steps;
  p.carved_height = unset_carved_height;
  p.direction = 3;
  return p;
}

struct walk_result {
  Particle particle;
  std::map<std::pair<std::int64_t, std::int64_t>, int> visits;  // (row, column) -> count
  int visit_count = 0;
};

walk_result walk(const terrain& t, Particle p) {
  walk_result result;
  const auto table = unshuffled_directions();
  walk_particle(p, t.view(), table.data(), [&](std::int64_t row, std::int64_t column) {
    ++result.visits[{row, column}];
    ++result.visit_count;
  });
  result.particle = p;
  return result;
}

float x_of(const sycl::vec<float, 2>& v) { return v.x(); }
float y_of(const sycl::vec<float, 2>& v) { return v.y(); }

const terrain plane([](std::int64_t c) { return static_cast<float>(c); });
const terrain flat([](std::int64_t) { return 3.0f; });

TEST(ParticleWalkTest, APositionOutsideTheInteriorHaltsAtOnce) {
  const walk_result r = walk(plane, particle_at(0.4f, 10.0f));
  EXPECT_TRUE(r.particle.halted);
  EXPECT_EQ(r.particle.steps, 0);
  EXPECT_EQ(r.particle.total_steps, 10);
  EXPECT_EQ(r.visit_count, 0);
}

TEST(ParticleWalkTest, AFlatStartRecordsOnePointAndHalts) {
  const walk_result r = walk(flat, particle_at(5.5f, 5.5f));
  EXPECT_TRUE(r.particle.halted);
  EXPECT_FALSE(r.particle.stuck);
  EXPECT_EQ(r.particle.steps, 1);
  EXPECT_EQ(r.particle.heights[0], 3.0f);
  EXPECT_EQ(x_of(r.particle.position), 5.5f);
  EXPECT_EQ(r.visits.at({5, 5}), 1);
  EXPECT_EQ(r.visit_count, 1);
  EXPECT_EQ(r.particle.carved_height, 3.0f);  // a fresh particle carves from where it first stands
  EXPECT_EQ(r.particle.previous_height, 3.0f);
}

TEST(ParticleWalkTest, ElevenDownhillStepsEndOnTheTwelfthPointStillActive) {
  Particle start = particle_at(30.5f, 6.5f, 4);
  start.carved_height = 2.0f;  // not fresh: kept as it is
  const walk_result r = walk(plane, start);
  EXPECT_FALSE(r.particle.halted);
  EXPECT_FALSE(r.particle.stuck);
  EXPECT_EQ(r.particle.steps, 12);
  EXPECT_EQ(r.particle.total_steps, 16);
  EXPECT_EQ(r.visit_count, 12);
  EXPECT_EQ(x_of(r.particle.position), x_of(r.particle.path[11]));
  EXPECT_EQ(y_of(r.particle.position), y_of(r.particle.path[11]));
  EXPECT_EQ(r.particle.direction, (3 + 11) & 31);  // one advance per candidate inside
  EXPECT_EQ(r.particle.carved_height, 2.0f);
  for (int k = 1; k < 12; ++k) EXPECT_LT(r.particle.heights[k], r.particle.heights[k - 1]) << k;
}

TEST(ParticleWalkTest, TiltedPlaneFirstStepAndTurn) {
  const walk_result r = walk(plane, particle_at(10.5f, 5.5f));
  const Particle& p = r.particle;
  EXPECT_EQ(p.heights[0], 10.0f);
  EXPECT_EQ(x_of(p.path[1]), 9.5f);
  EXPECT_EQ(y_of(p.path[1]), 5.5f);
  EXPECT_EQ(p.heights[1], 9.0f);
  // The turn after the first step: inertia 0.5 times (-1, 0), the descent (-1, 0) and a quarter of the table
  // entry at the advanced index.
  const sycl::vec<float, 2> r4 = unshuffled_directions()[4];
  const float vx = -1.0f * 0.5f - 1.0f + 0.25f * r4.x(), vy = 0.0f * 0.5f - 0.0f + 0.25f * r4.y();
  const float length = std::sqrt(vx * vx + vy * vy);
  EXPECT_FLOAT_EQ(x_of(p.path[2]), 9.5f + vx / length);
  EXPECT_FLOAT_EQ(y_of(p.path[2]), 5.5f + vy / length);
}

// A V-shaped valley along column 10: a particle coming down one side climbs the other.
const terrain valley([](std::int64_t c) { return 10.0f * static_cast<float>(std::abs(c - 10)); });

TEST(ParticleWalkTest, AClimbFromOneOfTheFirstThreePointsOfALifeSticks) {
  const walk_result r = walk(valley, particle_at(10.8f, 5.5f, 0));
  const Particle& p = r.particle;
  EXPECT_TRUE(p.stuck);
  EXPECT_TRUE(p.halted);
  EXPECT_EQ(p.steps, 1);
  EXPECT_NEAR(p.heights[0], 7.0f, 1e-4f);  // the height it would have climbed to
  EXPECT_NEAR(p.rises[0], 4.0f, 1e-4f);
  EXPECT_EQ(x_of(p.position), 10.8f);
  EXPECT_EQ(p.uphill_steps, 1);
}

TEST(ParticleWalkTest, TheFifthClimbOfALifeSticksMidLaunch) {
  // Down the valley side in five steps, then the first climb on the sixth point.
  const walk_result fifth = walk(valley, particle_at(15.5f, 5.5f, 10, 4));
  EXPECT_TRUE(fifth.particle.stuck);
  EXPECT_EQ(fifth.particle.uphill_steps, 5);
  EXPECT_EQ(fifth.particle.steps, 6);
  EXPECT_GT(fifth.particle.rises[5], 0.0f);
  const walk_result fourth = walk(valley, particle_at(15.5f, 5.5f, 10, 3));
  EXPECT_GT(fourth.particle.steps, 6);  // the fourth climb is allowed: the walk goes on
}

TEST(ParticleWalkTest, ALevelStepCountsAsUphillWithNoRise) {
  // A slope that runs out on a plateau at height 10 below column 10.
  const terrain shelf([](std::int64_t c) { return static_cast<float>(std::max<std::int64_t>(c, 10)); });
  const walk_result r = walk(shelf, particle_at(11.5f, 5.5f));
  const Particle& p = r.particle;
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(p.heights[1], 10.0f);
  EXPECT_EQ(p.rises[1], 0.0f);
  EXPECT_EQ(p.uphill_steps, 1);
  EXPECT_TRUE(p.stuck);  // still climbing when the launch ended
  EXPECT_EQ(x_of(p.position), x_of(p.path[1]));
}

TEST(ParticleWalkTest, ACandidateOutsideTheInteriorHaltsOnTheLastPointInside) {
  const walk_result r = walk(plane, particle_at(1.7f, 5.5f));
  const Particle& p = r.particle;
  EXPECT_TRUE(p.halted);
  EXPECT_FALSE(p.stuck);
  EXPECT_EQ(p.steps, 2);
  EXPECT_EQ(p.direction, 4);  // advanced for the candidate inside only
  EXPECT_EQ(x_of(p.position), x_of(p.path[1]));
  EXPECT_EQ(r.visit_count, 2);
}

// A slope of NaN is no flat ground: the walk records its start, finds no candidate inside and halts there.
TEST(ParticleWalkTest, ANaNSlopeHaltsOnItsStart) {
  const terrain unknown([](std::int64_t) { return std::numeric_limits<float>::quiet_NaN(); });
  const walk_result r = walk(unknown, particle_at(5.5f, 5.5f));
  const Particle& p = r.particle;
  EXPECT_TRUE(p.halted);
  EXPECT_FALSE(p.stuck);
  EXPECT_EQ(p.steps, 1);
  EXPECT_EQ(x_of(p.position), 5.5f);
  EXPECT_EQ(y_of(p.position), 5.5f);
  EXPECT_EQ(r.visit_count, 1);
}

// A particle is listed for at most as many launches as the level has columns and rows: the launch that brings
// its points to 12 x (40 + 14) retires it, even while it goes downhill.
TEST(ParticleWalkTest, ALifeEndsAfterAsManyLaunchesAsTheLevelHasColumnsAndRows) {
  constexpr std::int32_t lifetime = 12 * (40 + 14);
  const walk_result last = walk(plane, particle_at(30.5f, 6.5f, lifetime - 12));
  EXPECT_EQ(last.particle.steps, 12);
  EXPECT_TRUE(last.particle.halted);
  EXPECT_FALSE(last.particle.stuck);
  const walk_result before = walk(plane, particle_at(30.5f, 6.5f, lifetime - 13));
  EXPECT_FALSE(before.particle.halted);
}

}  // namespace
}  // namespace parallel_erosion
