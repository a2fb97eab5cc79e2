// Particle placement: what one slot of a batch gets from the batch seed and its index, as inline functions that
// the placement kernel runs per work item and tests call directly.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernels/kernel_random.hpp"
#include "parameters.hpp"
#include "records.hpp"
#include "seeds.hpp"

namespace debris {

// The generator state a slot starts from: FNV-1a of the slot index, then of the batch seed; 0 is replaced.
inline std::uint32_t placement_start_state(std::uint32_t slot, std::uint32_t batch_seed) {
  return kernel_random::start_state(fnv_word(slot_hash(slot), batch_seed));
}

// The seven raw draws of a placement, in the order they are taken. All seven are drawn whatever the size
// distribution, so the shape seed does not depend on it.
struct placement_draws {
  std::uint32_t x, y;
  std::uint32_t fraction;  // the uniform size fraction
  std::uint32_t skew[3];   // the further draws of the skewed size distribution
  std::uint32_t shape;
};

inline placement_draws draw_placement(std::uint32_t state) {
  placement_draws d;
  d.x = kernel_random::raw_draw(state);
  d.y = kernel_random::raw_draw(state);
  d.fraction = kernel_random::raw_draw(state);
  for (std::uint32_t& skew : d.skew) skew = kernel_random::raw_draw(state);
  d.shape = kernel_random::raw_draw(state);
  return d;
}

// Where within [min_size, max_size] the size lies, in [0, 1]. The skewed distribution takes the eighth power of
// the mean of four draws, which gathers most sizes close to min_size.
inline float size_fraction(const placement_draws& d, std::int32_t size_distribution) {
  const float uniform = kernel_random::unit_value(d.fraction);
  if (size_distribution == 0) return uniform;
  const float sum = (static_cast<float>(d.skew[1]) + static_cast<float>(d.skew[0])) + static_cast<float>(d.skew[2]);
  const float mean = std::fma(sum, 0x1p-32f, uniform) * 0.25f;
  const float square = mean * mean;
  const float fourth = square * square;
  return fourth * fourth;
}

struct placement {
  float x, y;  // world position in [0, extent]
  float size;
  float relative_size;  // size / max_size
  std::uint32_t shape_seed;
};

inline placement placement_of(const placement_draws& d, const Parameters& params) {
  const float size =
      std::fma(size_fraction(d, params.size_distribution), params.max_size - params.min_size, params.min_size);
  return {params.extent * kernel_random::unit_value(d.x), params.extent * kernel_random::unit_value(d.y), size,
          size / params.max_size, seed_of_draw(d.shape)};
}

// Fills one slot: the whole position, the placement's fields of the render record (the footprint and slope
// sampling kernels write the rest) and a motion state at rest.
inline void place_particle(std::uint32_t slot, std::uint32_t batch_seed, const Parameters& params,
                           DebrisPosition& position, DebrisParticle& particle, DebrisMotionState& motion) {
  const placement p = placement_of(draw_placement(placement_start_state(slot, batch_seed)), params);
  position = {p.x, p.y, 0.0f, p.size};
  particle.cell_position = {0.0f, 0.0f};
  particle.start_position = {p.x, p.y};
  particle.seed = p.shape_seed;
  particle.relative_size = p.relative_size;
  particle.gradient = {0.0f, 0.0f};
  motion = {{0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true};
}

}  // namespace debris
