// nd_range: a global index space divided into work-groups of one local range.
#pragma once

#include "exception.hpp"
#include "range.hpp"

namespace sycl {

template <int Dims = 1>
class nd_range {
 public:
  nd_range(range<Dims> global, range<Dims> local) : global_(global), local_(local) {
    for (int d = 0; d < Dims; ++d)
      if (local[d] == 0 || global[d] % local[d] != 0)
        throw exception(make_error_code(errc::nd_range), "global range is not a multiple of the local range");
  }

  range<Dims> get_global_range() const { return global_; }
  range<Dims> get_local_range() const { return local_; }
  range<Dims> get_group_range() const { return global_ / local_; }

 private:
  range<Dims> global_;
  range<Dims> local_;
};

}  // namespace sycl
