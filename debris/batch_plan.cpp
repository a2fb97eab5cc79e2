/*
 * Hands out a run's batches in order: each next() takes the following slice of up to 1024
 * particles and draws that batch's seed from the one generator state.
 */
#include "batch_plan.hpp"

#include <algorithm>

#include "kernels/kernel_random.hpp"
#include "seeds.hpp"

namespace debris {

batch_plan::batch_plan(std::uint32_t particle_count, std::uint32_t seed)
    : particle_count_(particle_count), state_(kernel_random::start_state(seed)) {}

std::uint64_t batch_plan::batch_count() const {
  return (std::uint64_t{particle_count_} + batch_capacity - 1) / batch_capacity;
}

std::optional<batch> batch_plan::next() {
  if (first_ >= particle_count_) return std::nullopt;
  // The last batch takes the remainder: for P = 2500 the third batch starts at 2048 and holds 452.
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(particle_count_ - first_, batch_capacity));
  const batch b{first_, count, seed_of_draw(kernel_random::raw_draw(state_))};
  first_ += batch_capacity;
  return b;
}

}  // namespace debris
