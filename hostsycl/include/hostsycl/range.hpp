// range and id: the extents and positions of an index space of one to three dimensions.
#pragma once

#include <array>
#include <cstddef>

namespace sycl {
namespace detail {

// Shared storage and element-wise operators of range and id.
template <int Dims, typename Derived>
class array_base {
  // Dims is limited to 1 to 3 at compile time, so every index space has between one and three
  // dimensions.
  static_assert(Dims >= 1 && Dims <= 3, "index spaces have one to three dimensions");

 public:
  std::size_t get(int dimension) const { return values_[dimension]; }
  // The dimension is not checked against Dims. Callers must keep it in [0, Dims).
  std::size_t& operator[](int dimension) { return values_[dimension]; }
  std::size_t operator[](int dimension) const { return values_[dimension]; }
  const std::size_t* extents() const { return values_.data(); }

  // Both operands must be the same Derived type, so a range never compares with an id.
  friend bool operator==(const Derived& a, const Derived& b) { return a.values_ == b.values_; }

// Each operator yields three forms: Derived op Derived, Derived op scalar, and op= with a Derived.
// There is no form with the scalar on the left and no scalar op=. For / and %, every divisor
// extent must be nonzero. range(8,6)/range(2,3) gives (4,2).
#define HOSTSYCL_ARRAY_OPERATOR(op)                                             \
  friend Derived operator op(const Derived& a, const Derived& b) {              \
    Derived r = a;                                                              \
    for (int d = 0; d < Dims; ++d) r.values_[d] = a.values_[d] op b.values_[d]; \
    return r;                                                                   \
  }                                                                             \
  friend Derived operator op(const Derived& a, std::size_t s) {                 \
    Derived r = a;                                                              \
    for (int d = 0; d < Dims; ++d) r.values_[d] = a.values_[d] op s;            \
    return r;                                                                   \
  }                                                                             \
  Derived& operator op##=(const Derived& b) {                                   \
    for (int d = 0; d < Dims; ++d) values_[d] = values_[d] op b.values_[d];     \
    return static_cast<Derived&>(*this);                                        \
  }
  HOSTSYCL_ARRAY_OPERATOR(+)
  HOSTSYCL_ARRAY_OPERATOR(-)
  HOSTSYCL_ARRAY_OPERATOR(*)
  HOSTSYCL_ARRAY_OPERATOR(/)
  HOSTSYCL_ARRAY_OPERATOR(%)
#undef HOSTSYCL_ARRAY_OPERATOR

 protected:
  // The values are value-initialized to zeros, so a default range has size() 0.
  std::array<std::size_t, Dims> values_{};
};

}  // namespace detail

template <int Dims = 1>
class range : public detail::array_base<Dims, range<Dims>> {
 public:
  range() = default;
  // The 1-D range constructor is explicit, while the 1-D id constructor is not, so a bare number
  // converts implicitly only to id<1>.
  explicit range(std::size_t d0) requires(Dims == 1) { this->values_ = {d0}; }
  range(std::size_t d0, std::size_t d1) requires(Dims == 2) { this->values_ = {d0, d1}; }
  range(std::size_t d0, std::size_t d1, std::size_t d2) requires(Dims == 3) { this->values_ = {d0, d1, d2}; }

  // The result is the product of the extents. Any zero extent makes the size 0.
  std::size_t size() const {
    std::size_t n = 1;
    for (int d = 0; d < Dims; ++d) n *= this->values_[d];
    return n;
  }
};

// These guides let range(4, 5) deduce range<2>.
range(std::size_t)->range<1>;
range(std::size_t, std::size_t)->range<2>;
range(std::size_t, std::size_t, std::size_t)->range<3>;

template <int Dims = 1>
class id : public detail::array_base<Dims, id<Dims>> {
 public:
  id() = default;
  id(std::size_t d0) requires(Dims == 1) { this->values_ = {d0}; }
  id(std::size_t d0, std::size_t d1) requires(Dims == 2) { this->values_ = {d0, d1}; }
  id(std::size_t d0, std::size_t d1, std::size_t d2) requires(Dims == 3) { this->values_ = {d0, d1, d2}; }
  // The id copies the range's extents one dimension at a time.
  explicit id(const range<Dims>& r) {
    for (int d = 0; d < Dims; ++d) this->values_[d] = r[d];
  }

  operator std::size_t() const requires(Dims == 1) { return this->values_[0]; }
};

id(std::size_t)->id<1>;
id(std::size_t, std::size_t)->id<2>;
id(std::size_t, std::size_t, std::size_t)->id<3>;

namespace detail {

// Row-major linear position of an index inside a range (the last dimension varies fastest).
template <int Dims>
inline std::size_t linear_index(const id<Dims>& index, const range<Dims>& extent) {
  // extent[0] is never read. For id (1,2,3) in range (4,5,6): (1*5+2)*6+3 = 45.
  std::size_t linear = index[0];
  for (int d = 1; d < Dims; ++d) linear = linear * extent[d] + index[d];
  return linear;
}

template <int Dims>
inline id<Dims> delinearize(std::size_t linear, const range<Dims>& extent) {
  id<Dims> index;
  // This reverses linear_index from the last dimension down. 45 in (4,5,6): 45%6=3 leaves 7; 7%5=2
  // leaves 1; so index[0] = 1. The first dimension is not taken modulo, so a linear value at or
  // past size() gives index[0] beyond extent[0].
  for (int d = Dims - 1; d > 0; --d) {
    index[d] = linear % extent[d];
    linear /= extent[d];
  }
  index[0] = linear;
  return index;
}

}  // namespace detail
}  // namespace sycl
