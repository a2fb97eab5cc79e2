// The batch plan: batches of at most 1024 particles, ceil(P / 1024) of them for every P, each with its seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debris/batch_plan.hpp"

namespace debris {
namespace {

// Runs a plan over `particles` with seed 5 and returns each batch's count in order. Along the way
// it checks that every batch starts where the previous one ended (0, then 0 + count, and so on),
// that the number of batches equals batch_count(), and that next() stays empty once the plan is
// exhausted.
std::vector<std::uint32_t> batch_sizes(std::uint32_t particles) {
  std::vector<std::uint32_t> sizes;
  batch_plan plan(particles, 5);
  // The running start is 64-bit so that summing counts near 2^32 cannot wrap before it is
  // compared.
  std::uint64_t first = 0;
  while (const auto b = plan.next()) {
    EXPECT_EQ(b->first, first);
    first += b->count;
    sizes.push_back(b->count);
  }
  EXPECT_EQ(sizes.size(), plan.batch_count());
  EXPECT_FALSE(plan.next()) << "a finished plan stays finished";
  return sizes;
}

// 0 particles yield no batch at all, and 1025 yield one full batch of 1024 followed by the
// remainder of 1.
TEST(DebrisBatchPlan, SplitsTheParticlesIntoBatchesOfAtMost1024) {
  const struct {
    std::uint32_t particles;
    std::vector<std::uint32_t> sizes;
  } cases[] = {
      {0, {}}, {1, {1}}, {1023, {1023}}, {1024, {1024}}, {1025, {1024, 1}}, {2048, {1024, 1024}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.particles);
    EXPECT_EQ(batch_sizes(c.particles), c.sizes);
  }
}

// The counts lie within 1023 of 2^32. For example, 0xFFFFFFFF needs 4194304 batches, since 4194304
// x 1024 = 2^32, while 0xFFFFFC00 is exactly 4194303 x 1024.
TEST(DebrisBatchPlan, EndsAfterCeilPOver1024BatchesBeyondTheLast32BitStart) {
  for (const std::uint32_t particles : {0xFFFFFFFFu, 0xFFFFFC00u, 0xFFFFFC01u}) {
    SCOPED_TRACE(particles);
    batch_plan plan(particles, 0);
    // The sum is taken in 64 bits because particles + 1023 overflows 32 bits for every count here.
    const std::uint64_t expected = (std::uint64_t{particles} + 1023) / 1024;
    EXPECT_EQ(plan.batch_count(), expected);
    std::uint64_t batches = 0, total = 0;
    while (const auto b = plan.next()) {
      ++batches;
      total += b->count;
      // This stops a plan that never ends, so the test fails on the count instead of looping
      // forever.
      if (batches > expected) break;
    }
    EXPECT_EQ(batches, expected);
    EXPECT_EQ(total, particles);
  }
}

// Both run seeds in the first loop are expected to give the same three batch seeds. The second
// loop checks, over 1000 batches per seed, that every seed fits in 31 bits.
TEST(DebrisBatchPlan, SeedsAreThe31BitDrawsOfTheRunSeedsGenerator) {
  for (const std::uint32_t seed : {0u, 0xA2351342u}) {
    SCOPED_TRACE(seed);
    batch_plan plan(3 * 1024, seed);
    std::vector<std::uint32_t> seeds;
    while (const auto b = plan.next()) seeds.push_back(b->seed);
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{1240250603u, 599768920u, 851542844u}));
  }
  for (const std::uint32_t seed : {1u, 12345u, 0xFFFFFFFFu}) {
    batch_plan plan(1000 * 1024, seed);
    while (const auto b = plan.next()) ASSERT_LE(b->seed, 0x7FFFFFFFu) << seed;
  }
}

}  // namespace
}  // namespace debris
