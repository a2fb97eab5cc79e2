/*
 * Submits one shaping pass as a SYCL kernel with a work-item per row, each running shape_row on
 * its row. The masked and unmasked forms are instantiated here, which keeps the kernel out of
 * every includer.
 */
#include "shaping_pass.hpp"

namespace thermal_shaper {

template <bool Masked>
void submit_shaping_pass(sycl::queue& queue, const float* in, float* out, const float* mask, std::int32_t rows,
                         std::int32_t columns, const pass_constants& k) {
  // in and out must be separate grids, since a row reads its neighbouring rows of in while other
  // work-items write out.
  queue.parallel_for(sycl::range<1>(static_cast<std::size_t>(rows)), [=](sycl::id<1> row) {
    shape_row<Masked>(in, out, mask, rows, columns, static_cast<std::int32_t>(row[0]), k);
  });
}

template void submit_shaping_pass<true>(sycl::queue&, const float*, float*, const float*, std::int32_t, std::int32_t,
                                        const pass_constants&);
template void submit_shaping_pass<false>(sycl::queue&, const float*, float*, const float*, std::int32_t, std::int32_t,
                                         const pass_constants&);

}  // namespace thermal_shaper
