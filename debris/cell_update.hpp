// The cell update of the rasterizers: a rock offers a cell its surface height and its value, and the cell keeps
// the larger (height, value) pair, both grids changed together.
//
// Why striped spin-locks: height and rock_value are two grids, so no single compare-and-swap covers the pair;
// a 64-bit atomic maximum over a scratch grid of ordered (height, value) bits would, but costs a grid of 8 bytes
// per cell and two passes over it per batch. A lock word per stripe of cells costs 16 KiB, and only offers that
// can still win take it: heights never fall, so an offer below the height already seen is dropped without one.
// The result is the lexicographic maximum of all offers and the cell's old pair, whatever their order, so the
// grids are the same bits for any thread count and work-item order.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/device_atomic.hpp"

namespace debris {

// Float bits in an order that follows the floats' (-0 below +0), for the numbers a cell compares.
inline std::uint32_t ordered_bits(float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// (height, value) as one number whose order is the pairs' lexicographic order.
inline std::uint64_t ordered_pair(float height, float value) {
  return std::uint64_t{ordered_bits(height)} << 32 | ordered_bits(value);
}

// Offers the cell (height, value) the pair (surface, rock_value) under the cell's stripe lock. A surface that is
// not a number never raises a cell, nor does any surface a cell whose height is not a number. Apart from the sign
// of zero, a higher surface wins as a plain float comparison says; an equal one keeps the larger value.
inline void raise_cell(float& height, float& value, std::uint32_t& stripe_lock, float surface, float rock_value) {
  const kernels::device_atomic<float> cell_height(height);
  const float seen = cell_height.load();
  if (std::isnan(surface) || std::isnan(seen) || ordered_bits(surface) < ordered_bits(seen)) return;

  const kernels::device_atomic<std::uint32_t> lock(stripe_lock);
  for (std::uint32_t expected = 0; !lock.compare_exchange_weak(expected, 1u, sycl::memory_order::acquire);
       expected = 0) {
    while (lock.load() != 0) {
    }
  }
  if (ordered_pair(surface, rock_value) > ordered_pair(cell_height.load(), value)) {
    value = rock_value;
    cell_height.store(surface);
  }
  lock.store(0u, sycl::memory_order::release);
}

// Lock words: a cell's stripe is its linear offset modulo their count.
inline constexpr std::uint32_t cell_lock_stripes = 4096;

// The module's lock words, all open; a rasterization leaves them open.
sycl::buffer<std::uint32_t> make_cell_locks(sycl::queue& queue);

// What a rasterizer's visitor holds to update cells: the two grids and the lock words, taken in its command group.
class cell_update {
 public:
  cell_update(sycl::handler& cgh, sycl::buffer<float, 2>& height, sycl::buffer<float, 2>& rock_value,
              sycl::buffer<std::uint32_t>& locks)
      : height_{height, cgh, sycl::read_write},
        value_{rock_value, cgh, sycl::read_write},
        locks_{locks, cgh, sycl::read_write} {}

  void offer(std::uint32_t column, std::uint32_t row, float surface, float rock_value) const {
    const sycl::id<2> cell(row, column);
    const std::uint64_t offset = std::uint64_t{row} * height_.get_range()[1] + column;
    raise_cell(height_[cell], value_[cell], locks_[offset % cell_lock_stripes], surface, rock_value);
  }

 private:
  sycl::accessor<float, 2, sycl::access_mode::read_write> height_;
  sycl::accessor<float, 2, sycl::access_mode::read_write> value_;
  sycl::accessor<std::uint32_t, 1, sycl::access_mode::read_write> locks_;
};

}  // namespace debris
