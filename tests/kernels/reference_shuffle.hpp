// The seeded shuffle worked out with MT19937 written from its published definition, independent of the standard
// library's, for tests of the shuffle and of what modules build with it.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kernels_test {

class reference_mt19937 {
 public:
  explicit reference_mt19937(std::uint32_t seed) {
    state_[0] = seed;
    for (std::uint32_t i = 1; i < 624; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
  }
  std::uint32_t next() {
    if (index_ == 624) twist();
    std::uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }

 private:
  void twist() {
    for (std::uint32_t i = 0; i < 624; ++i) {
      const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % 624] & 0x7fffffffu);
      state_[i] = state_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }
  std::array<std::uint32_t, 624> state_{};
  std::uint32_t index_ = 624;
};

// The order of the indices 0 .. count - 1 after the shuffle, drawn with the reference generator.
inline std::vector<int> reference_order(std::uint32_t seed, int count = 32) {
  reference_mt19937 generator(seed);
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  for (std::uint32_t t = 1; t < static_cast<std::uint32_t>(count); ++t) {
    const std::uint32_t m = t + 1;
    std::uint32_t v = generator.next();
    while (!(v / m < 0xFFFFFFFFu / m || 0xFFFFFFFFu % m == m - 1)) v = generator.next();
    const std::uint32_t k = v % m;
    if (k != t) std::swap(order[t], order[k]);
  }
  return order;
}

}  // namespace kernels_test
