// Particle placement: known placements, the zero start state, the far edge, the size fraction's range, and the
// placement kernel agreeing with the per-slot function.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/batch_plan.hpp"
#include "debris/constants.hpp"
#include "debris/placement.hpp"
#include "debris/placement_launch.hpp"
#include "kernels/kernel_random.hpp"
#include "tests/support/frame_fixture.hpp"

namespace debris {
namespace {

// All fields are fixed except the size bounds and size_distribution: 64 cells over an extent of
// 100.
Parameters sizes(float min_size, float max_size, std::int32_t size_distribution) {
  return {64, 100.0f, 1.0f, 1, max_size, min_size, 0.3f, 0.5f, 0, 0, {}, size_distribution, 0};
}

// The tolerance is relative, 4e-7 of the reference, a few float steps near 1. A reference of 0
// would therefore need an exact match.
bool close(float actual, double expected) { return std::abs(actual - expected) <= 4e-7 * std::abs(expected); }

// Runs the whole chain from slot and batch seed to start state, raw draws and placement, for tests
// that do not inspect the draws.
placement placed(std::uint32_t slot, std::uint32_t batch_seed, const Parameters& params) {
  return placement_of(draw_placement(placement_start_state(slot, batch_seed)), params);
}

TEST(DebrisPlacement, KnownSlotsLandWhereTheyShould) {
  constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::uint32_t slot, batch_seed;
    std::int32_t distribution;
    double x, y, fraction, size;  // fraction NaN: no reference value
    std::uint32_t shape_seed;
  } cases[] = {
      {0, 0, 0, 79.978142, 63.165863, 0.17906886, 0.76860332, 991831012u},
      {0, 0, 1, 79.978142, 63.165863, 0.029896999, 0.54484552, 991831012u},
      {1, 0, 0, 26.893829, 4.2164187, unknown, 0.66257536, 1286824877u},
      {0, 1240250603u, 0, 20.419027, 31.383991, 0.9044795, 1.8567193, 709204632u},
      {0, 1240250603u, 1, 20.419027, 31.383991, unknown, 0.51871377, 709204632u},
  };
  // Both distributions at slot 0 with seed 0 share x, y and shape seed, so the distribution
  // changes only the size. For example, 0.5 + 0.17906886 x 1.5 = 0.76860332, and 0.5 + 0.029896999
  // x 1.5 = 0.54484552.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << ", seed " << c.batch_seed << ", distribution "
                                      << c.distribution);
    const Parameters params = sizes(0.5f, 2.0f, c.distribution);
    const placement_draws draws = draw_placement(placement_start_state(c.slot, c.batch_seed));
    const placement p = placement_of(draws, params);
    EXPECT_PRED2(close, p.x, c.x);
    EXPECT_PRED2(close, p.y, c.y);
    const float fraction = size_fraction(draws, c.distribution);
    if (!std::isnan(c.fraction)) EXPECT_PRED2(close, fraction, c.fraction);
    EXPECT_PRED2(close, p.size, c.size);
    // The size is one fused step, fraction x (max - min) + min, here with 1.5 = 2 - 0.5. The
    // equality therefore has to be exact.
    EXPECT_EQ(p.size, std::fma(fraction, 1.5f, 0.5f));
    // relative_size is size / max_size; for example, 0.76860332 / 2 = 0.38430166.
    EXPECT_EQ(p.relative_size, p.size / 2.0f);
    EXPECT_EQ(p.shape_seed, c.shape_seed);
  }
}

TEST(DebrisPlacement, FillsTheWholePositionAndAMotionStateAtRest) {
  const Parameters params = sizes(0.5f, 2.0f, 0);
  DebrisPosition position;
  DebrisParticle particle;
  DebrisMotionState motion;
  // Filling with 0xFF bytes shows which fields place_particle writes: any field it skips keeps the
  // all-ones pattern.
  std::memset(&particle, 0xFF, sizeof particle);
  std::memset(&motion, 0xFF, sizeof motion);
  place_particle(1, 0, params, position, particle, motion);
  const placement p = placed(1, 0, params);
  EXPECT_EQ(position.x, p.x);
  EXPECT_EQ(position.y, p.y);
  // Checking the bits tells +0 apart from -0, which an equality test on 0.0f would also accept.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(position.z), 0u) << "z is +0";
  EXPECT_EQ(position.size, p.size);
  EXPECT_EQ(particle.cell_position.x, 0.0f);
  EXPECT_EQ(particle.cell_position.y, 0.0f);
  EXPECT_EQ(particle.start_position.x, p.x);
  EXPECT_EQ(particle.start_position.y, p.y);
  EXPECT_EQ(particle.seed, p.shape_seed);
  EXPECT_EQ(particle.relative_size, p.relative_size);
  EXPECT_EQ(particle.gradient.x, 0.0f);
  EXPECT_EQ(particle.gradient.y, 0.0f);
  // This field keeps the 0xFF fill, which shows that place_particle leaves it unwritten.
  EXPECT_EQ(particle.work, std::numeric_limits<std::uint64_t>::max()) << "the footprint kernel writes the work";
  for (const float v : {motion.velocity.x, motion.velocity.y, motion.surface_velocity.x, motion.surface_velocity.y,
                        motion.surface_velocity.z})
    EXPECT_EQ(v, 0.0f);
  EXPECT_TRUE(motion.active);
}

TEST(DebrisPlacement, SlotsWhoseMixIsZeroStartFromTheReplacementState) {
  EXPECT_EQ(slot_hash(0), 0x050C5D1Fu);
  EXPECT_EQ(slot_hash(1), 0x040C5B8Cu);
  // When the batch seed equals the slot's hash, the start state is the replacement state for both
  // slots shown.
  EXPECT_EQ(placement_start_state(0, 0x050C5D1Fu), kernel_random::zero_state_replacement);
  EXPECT_EQ(placement_start_state(1, 0x040C5B8Cu), kernel_random::zero_state_replacement);
  // Slot 1 with slot 0's hash does not get the replacement state, so it depends on the pair and
  // not on the seed alone.
  EXPECT_NE(placement_start_state(1, 0x050C5D1Fu), kernel_random::zero_state_replacement);
}

TEST(DebrisPlacement, TheLargestRawDrawsPlaceOnTheFarEdgeAndZeroOnTheNearOne) {
  const Parameters params = sizes(0.5f, 2.0f, 0);
  // Any start state works here; the draws it yields are only a holder whose fields are then
  // overwritten.
  placement_draws draws = draw_placement(1);
  // A raw x draw of 2^32 - 128 lands exactly on the extent, while 2^32 - 129 stays inside it.
  draws.x = 0xFFFFFF80u;
  draws.y = 0;
  EXPECT_EQ(placement_of(draws, params).x, params.extent);
  EXPECT_EQ(placement_of(draws, params).y, 0.0f);
  draws.x = 0xFFFFFF7Fu;
  EXPECT_LT(placement_of(draws, params).x, params.extent);
  // The largest fraction draw gives exactly max_size under distribution 0, so relative_size is 1.
  draws.fraction = 0xFFFFFFFFu;
  EXPECT_EQ(placement_of(draws, params).size, params.max_size);
  EXPECT_EQ(placement_of(draws, params).relative_size, 1.0f);
}

TEST(DebrisPlacement, EqualSizeBoundsGiveEveryParticleThatSizeAndRelativeSize1) {
  for (const std::int32_t distribution : {0, 1}) {
    for (const float size : {0.3f, 1.0f, 7.25f}) {
      // With equal bounds the size is t x 0 + size, which is exact for any fraction t.
      // relative_size is then size / size = 1. The value 0.3 also checks a bound with no exact
      // float form.
      const Parameters params = sizes(size, size, distribution);
      for (std::uint32_t slot = 0; slot < 1024; ++slot) {
        const placement p = placed(slot, 1240250603u, params);
        ASSERT_EQ(p.size, size) << slot;
        ASSERT_EQ(p.relative_size, 1.0f) << slot;
      }
    }
  }
}

TEST(DebrisPlacement, TheSizeFractionStaysInTheUnitIntervalAndTheSkewGathersHalfTheSizesNearTheMinimum) {
  constexpr std::uint32_t slots = 100000;
  std::uint32_t below_half_eighth = 0;
  for (std::uint32_t slot = 0; slot < slots; ++slot) {
    // Slots cycle through 0..1023, and the batch seed steps by 7919 every 1024 slots, so the draws
    // come from many seeds.
    const placement_draws draws = draw_placement(placement_start_state(slot % 1024, slot / 1024 * 7919u));
    for (const std::int32_t distribution : {0, 1, -3}) {
      const float t = size_fraction(draws, distribution);
      ASSERT_GE(t, 0.0f) << slot;
      ASSERT_LE(t, 1.0f) << slot;
    }
    // 0.00390625 is 2^-8, that is 0.5 to the eighth power.
    below_half_eighth += size_fraction(draws, 1) < 0.00390625f ? 1 : 0;
  }
  // The mean of four draws lies below 0.5 for half of the particles.
  EXPECT_NEAR(double(below_half_eighth) / slots, 0.5, 0.01);
}

TEST(DebrisPlacement, RunSeeds0And0xA2351342PlaceIdentically) {
  const Parameters params = sizes(0.5f, 2.0f, 1);
  // Both plans split 3000 particles into batches; the test requires that each batch from either
  // run seed places every slot identically.
  batch_plan zero(3000, 0), replacement(3000, 0xA2351342u);
  while (const auto a = zero.next()) {
    const auto b = replacement.next();
    ASSERT_TRUE(b);
    ASSERT_EQ(a->count, b->count);
    for (std::uint32_t slot = 0; slot < a->count; ++slot) {
      const placement p = placed(slot, a->seed, params), q = placed(slot, b->seed, params);
      // Comparing bytes requires every field of the two placements to match bit for bit.
      ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << slot;
    }
  }
  // The replacement plan must also run out of batches exactly when the zero plan does.
  EXPECT_FALSE(replacement.next());
}

class DebrisPlacementLaunch : public test_support::frame_fixture {};

TEST_F(DebrisPlacementLaunch, EverySlotGetsWhatThePerSlotFunctionGives) {
  sycl::queue queue = test_support::library_queue();
  const Parameters params = sizes(0.5f, 2.0f, 1);
  const DebrisConstants block = constants_of(params);
  constexpr std::uint32_t count = 1000, seed = 599768920u;
  // The vectors span batch_capacity so the buffers cover the whole batch, though only count slots
  // are placed.
  std::vector<DebrisMotionState> motion(batch_capacity);
  std::vector<DebrisPosition> positions(batch_capacity);
  std::vector<DebrisParticle> particles(batch_capacity);
  {
    sycl::buffer<DebrisMotionState> motion_buffer(motion.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<DebrisPosition> position_buffer(positions.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<DebrisParticle> particle_buffer(particles.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<DebrisConstants> constants(&block, sycl::range<1>(1));
    launch_placement(queue, motion_buffer, position_buffer, particle_buffer, constants, count, seed);
  }
  for (std::uint32_t slot = 0; slot < count; ++slot) {
    DebrisPosition position;
    // Starting from the kernel's output means any field place_particle does not write already
    // matches, so the byte comparison below covers only what both sides wrote.
    DebrisParticle particle = particles[slot];
    DebrisMotionState state;
    place_particle(slot, seed, params, position, particle, state);
    ASSERT_EQ(std::memcmp(&position, &positions[slot], sizeof position), 0) << slot;
    ASSERT_EQ(std::memcmp(&particle, &particles[slot], sizeof particle), 0) << slot;
    ASSERT_EQ(motion[slot].active, state.active) << slot;
    // Only the bytes before active are compared, since bytes after the flag may be padding; active
    // itself is checked on the line above.
    ASSERT_EQ(std::memcmp(&motion[slot], &state, offsetof(DebrisMotionState, active)), 0) << slot;
  }
}

}  // namespace
}  // namespace debris
