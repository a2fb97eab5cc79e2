// The kernels' random draws: Marsaglia's 32-bit xorshift, mapped into [0, 1].
#include <gtest/gtest.h>

#include <cstdint>

#include "kernels/kernel_random.hpp"

namespace {

TEST(KernelRandomTest, StepsThroughThePublishedXorshiftSequenceWithDrawsInTheUnitInterval) {
  std::uint32_t state = kernel_random::start_state(1);
  for (const std::uint32_t published : {270369u, 67634689u, 2647435461u}) {
    const float draw = kernel_random::draw(state);
    EXPECT_EQ(state, published);
    EXPECT_GE(draw, 0.0f);
    EXPECT_LE(draw, 1.0f);
  }
  EXPECT_EQ(kernel_random::start_state(0), kernel_random::zero_state_replacement) << "a zero state would stay zero";
  EXPECT_EQ(kernel_random::start_state(7), 7u);
}

TEST(KernelRandomTest, TheFloatDrawIsTheRawDrawScaledAndTheFirstDrawOfSeedZeroIsKnown) {
  std::uint32_t state = kernel_random::start_state(0);
  EXPECT_EQ(kernel_random::raw_draw(state), 3387734251u);
  EXPECT_EQ(state, 0x0bf73eecu);
  // The largest raw draws round up to 2^32, so the float draw reaches 1.0.
  for (const std::uint32_t start : {0x0bf73eecu, 1u, 0xdeadbeefu, 0xffffffffu}) {
    std::uint32_t raw_state = start, float_state = start;
    const std::uint32_t raw = kernel_random::raw_draw(raw_state);
    EXPECT_EQ(kernel_random::draw(float_state), static_cast<float>(static_cast<double>(raw) / 4294967296.0));
    EXPECT_EQ(float_state, raw_state);
    // Reading the state's draw leaves it where it is; a draw is the value read after one step.
    EXPECT_EQ(kernel_random::raw_value(raw_state), raw);
    std::uint32_t again = start;
    EXPECT_EQ(kernel_random::value(raw_state), kernel_random::draw(again));
  }
  EXPECT_EQ(kernel_random::unit_value(0), 0.0f);
  EXPECT_EQ(kernel_random::unit_value(0xFFFFFF80u), 1.0f) << "the first raw draw that rounds to 2^32";
  EXPECT_LT(kernel_random::unit_value(0xFFFFFF7Fu), 1.0f);
}

}  // namespace
