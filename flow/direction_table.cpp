#include "direction_table.hpp"

#include <cmath>
#include <span>

#include "kernels/seeded_shuffle.hpp"

namespace flow {

namespace {

constexpr float angle_step = 0.19634955f;
constexpr std::uint32_t table_seed_offset = 14;

}  // namespace

direction_array evenly_spaced_directions() {
  direction_array directions;
  for (std::uint32_t i = 0; i < direction_count; ++i) {
    // The angle is a float product; its cosine and sine are worked out in double and rounded once.
    const double angle = static_cast<float>(i) * angle_step;
    directions[i] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
  return directions;
}

direction_array direction_table(std::uint32_t seed) {
  direction_array directions = evenly_spaced_directions();
  seeded_shuffle(std::span<sycl::vec<float, 2>>(directions), seed + table_seed_offset);
  return directions;
}

}  // namespace flow
