/*
 * Submits pit-filling passes to a queue without waiting. A raise kernel reads one grid and writes
 * the filled heights, and marks when a mask is given, into another. A copy kernel brings a result
 * back into heights. fill_pits_pass always raises into scratch and then copies. fill_pits_passes
 * alternates the grids, so each pass is one kernel and a copy follows only an odd count. The
 * buffers' accessors order the kernels.
 */
#include "pit_filling.hpp"

#include <algorithm>
#include <cstdint>

#include "kernels/accessor_pointer.hpp"

namespace flow {
namespace {

// The raise kernel: from's cells, filled, into to, a work-item per row. Without a mask, from is opened for
// reading and writing, as the two-grid pass always has.
void raise(sycl::queue& queue, sycl::buffer<float, 2>& from, sycl::buffer<float, 2>& to,
           sycl::buffer<float, 2>* fill_mask) {
  queue.submit([&](sycl::handler& cgh) {
    // Sizes are taken as 64-bit values, the index type fill_pits_row uses for its row offsets.
    const std::int64_t rows = static_cast<std::int64_t>(from.get_range()[0]);
    const std::int64_t columns = static_cast<std::int64_t>(from.get_range()[1]);
    const auto launch = [&](const float* heights, float* filled, float* marks) {
      cgh.parallel_for(sycl::range<1>(from.get_range()[0]), [=](sycl::id<1> row) {
        fill_pits_row(heights, filled, marks, rows, columns, static_cast<std::int64_t>(row[0]));
      });
    };
    // Every cell of to gets a height from fill_pits_row in both branches, so to is only written.
    const sycl::accessor filled{to, cgh, sycl::write_only};
    if (fill_mask != nullptr) {
      const sycl::accessor heights{from, cgh, sycl::read_only};
      const sycl::accessor marks{*fill_mask, cgh, sycl::write_only};
      launch(kernels::pointer_of(heights), kernels::pointer_of(filled), kernels::pointer_of(marks));
    } else {
      const sycl::accessor heights{from, cgh, sycl::read_write};
      launch(kernels::pointer_of(heights), kernels::pointer_of(filled), nullptr);
    }
  });
}

// The copy kernel: to = from, a work-item per row.
void copy(sycl::queue& queue, sycl::buffer<float, 2>& from, sycl::buffer<float, 2>& to) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor source{from, cgh, sycl::read_only};
    const sycl::accessor destination{to, cgh, sycl::write_only};
    const std::size_t columns = from.get_range()[1];
    cgh.parallel_for(sycl::range<1>(from.get_range()[0]),
                     [=, in = kernels::pointer_of(source), out = kernels::pointer_of(destination)](sycl::id<1> row) {
                       const float* first = in + row[0] * columns;
                       std::copy(first, first + columns, out + row[0] * columns);
                     });
  });
}

}  // namespace

void fill_pits_pass(sycl::queue& queue, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch,
                    sycl::buffer<float, 2>* fill_mask) {
  raise(queue, heights, scratch, fill_mask);
  copy(queue, scratch, heights);
}

void fill_pits_passes(sycl::queue& queue, sycl::buffer<float, 2>& heights, sycl::buffer<float, 2>& scratch,
                      sycl::buffer<float, 2>* fill_mask, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    // Even passes read heights and write scratch, and odd passes do the reverse. With 3 passes the
    // grids go heights to scratch, scratch to heights, then heights to scratch, so the result ends
    // in scratch.
    if (pass % 2 == 0)
      raise(queue, heights, scratch, fill_mask);
    else
      raise(queue, scratch, heights, fill_mask);
  }
  // After an odd count the last pass wrote scratch, so it is copied back. Zero passes submit
  // nothing.
  if (passes % 2 == 1) copy(queue, scratch, heights);
}

}  // namespace flow
