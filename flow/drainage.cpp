/*
 * Reads the seed mask on the host and passes its cells to the pointer-based scatter, or null for a
 * one-cell mask.
 */
#include "drainage.hpp"

namespace flow {

std::vector<sycl::vec<float, 2>> scatter_seed_points(sycl::buffer<float, 2>& seed_mask, std::int32_t width,
                                                     std::int32_t height, std::uint32_t seed) {
  const sycl::host_accessor mask(seed_mask, sycl::read_only);
  return scatter_seed_points(width, height, seed, seed_mask.size() == 1 ? nullptr : mask.data());
}

}  // namespace flow
