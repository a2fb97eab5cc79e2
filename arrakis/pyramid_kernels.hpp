// The dune level's pyramid kernels: the detail a half-size level cannot hold, the copy into a new coarser level,
// and the merge of a coarser level back into its finer parent. Fine grids are W x H, coarse grids at least half
// that size in each direction, rounded up; all are row-major device arrays.
#pragma once

#include <cmath>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "resampling/upsample.hpp"

namespace arrakis {

// The coarse size of a fine grid: half of it, rounded up, so that every fine cell has its coarse cell.
inline sycl::range<2> coarse_size_of(sycl::range<2> fine) { return {(fine[0] + 1) / 2, (fine[1] + 1) / 2}; }

// coarse = the mean of the 2 x 2 fine cells at twice its position, per coarse cell; a coarse size rounded up
// repeats the last fine row and column.
void launch_halved_heights(sycl::queue& queue, sycl::range<2> fine_size, const float* fine, sycl::range<2> coarse_size,
                           float* coarse);

// detail = fine - upsampled coarse, and cleared = 0, per fine cell.
void launch_level_detail(sycl::queue& queue, sycl::range<2> fine_size, float* detail, const float* fine,
                         const float* coarse, sycl::range<2> coarse_size, float* cleared);

// target = source, then source and the three others = 0, per cell of one size.
void launch_level_takeover(sycl::queue& queue, sycl::range<2> size, float* target, float* source, float* cleared_1,
                           float* cleared_2, float* cleared_3);

// The coarse grids a, b and c upsampled, merged with the fine detail under the limit; per fine cell.
struct reconstruct_grids {
  const float* a;       // coarse, upsampled into the fine a plus the detail
  const float* b;       // coarse, upsampled
  const float* detail;  // fine
  const float* c;       // coarse, upsampled and given up where the detail takes it
  float* fine_c;
  float* fine_a;
  float* fine_b;
};

// The merged values of one fine cell from the upsampled a, b and c and the detail d.
struct merged_cell {
  float c, a, b;
};

// Where the upsampled c is positive, the detail is reduced: scaled by u (1 while limit >= 0.625 c, 0 from
// c >= 8 limit) where c exceeds it, c giving up what is removed; otherwise c is taken out of the detail and the
// rest scaled down when twice b exceeds the limit. sum_b is 16 times the upsampled b.
inline merged_cell merge_cell(float a, float sum_b, float c, float d, float limit) {
  if (c > 0.0f) {
    if (c - d > 0.0f) {
      const float u = std::fmax(std::fmin(2.0f * limit / c - 0.25f, 1.0f), 0.0f);
      c = c - (1.0f - u) * d;
      d = u * d;
    } else {
      // A quotient 0 / 0 (no limit, b not positive) counts as 1.
      d = (d - c) * std::fmin(limit / std::fmax(sum_b * 0.125f, limit), 1.0f);
      c = 0.0f;
    }
  }
  return {c, a + d, sum_b * resampling::upsample_normalisation};
}

void launch_reconstruct(sycl::queue& queue, sycl::range<2> fine_size, sycl::range<2> coarse_size,
                        const reconstruct_grids& grids, float limit);

}  // namespace arrakis
