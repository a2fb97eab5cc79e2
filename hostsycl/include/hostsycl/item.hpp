// item: a work-item's position in a basic (range) kernel.
#pragma once

#include "range.hpp"

namespace sycl {

template <int Dims = 1, bool WithOffset = false>
class item {
 public:
  item(const id<Dims>& index, const range<Dims>& extent) : index_(index), extent_(extent) {}

  id<Dims> get_id() const { return index_; }
  std::size_t get_id(int dimension) const { return index_[dimension]; }
  std::size_t operator[](int dimension) const { return index_[dimension]; }
  range<Dims> get_range() const { return extent_; }
  std::size_t get_range(int dimension) const { return extent_[dimension]; }
  // The linear id is row-major, so the last dimension varies fastest. For index (1,2) in range
  // (3,4) the result is 1*4+2 = 6.
  std::size_t get_linear_id() const { return detail::linear_index(index_, extent_); }

  operator id<Dims>() const { return index_; }
  // Only one-dimensional items convert to a plain number, so a 1-D kernel can use its item
  // directly as an index.
  operator std::size_t() const requires(Dims == 1) { return index_[0]; }

 private:
  id<Dims> index_;
  range<Dims> extent_;
};

}  // namespace sycl
