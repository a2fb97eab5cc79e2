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

}  // namespace
