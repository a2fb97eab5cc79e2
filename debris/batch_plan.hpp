// How a run splits its particles into batches of at most 1024, and each batch's 31-bit seed.
#pragma once

#include <cstdint>
#include <optional>

namespace debris {

// The slots of the particle buffers: one batch's particles at the most.
inline constexpr std::uint32_t batch_capacity = 1024;

struct batch {
  std::uint64_t first;  // index of the batch's first particle in the run
  std::uint32_t count;  // particles of the batch, 1 to batch_capacity; they use slots 0 to count - 1
  std::uint32_t seed;   // at most 0x7FFFFFFF; placement mixes it with the slot index
};

// The batches in the order a run takes them. The start is 64-bit so that the plan ends after ceil(P / 1024)
// batches for every particle count P, also beyond 2^32 - 1024 where a 32-bit start would wrap around.
class batch_plan {
 public:
  // seed 0 starts the seed generator as 0xA2351342 does.
  batch_plan(std::uint32_t particle_count, std::uint32_t seed);

  // ceil(P / 1024).
  std::uint64_t batch_count() const;

  // The next batch, its seed drawn from the generator, or none after the last.
  std::optional<batch> next();

 private:
  std::uint32_t particle_count_;
  std::uint64_t first_ = 0;
  std::uint32_t state_;
};

}  // namespace debris
