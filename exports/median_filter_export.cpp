// MedianFilter: the median filter of a square grid, in place.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "median_filter/median_filter.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus MedianFilter(PelorinQueue* handle, float* grid,
                                             const MedianFilterParameters* parameters) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || grid == nullptr || parameters == nullptr || parameters->size == 0) return RUN_FAILED;
  // No memory check and no memory notices, and no texts: the filter takes no callbacks record. It is never
  // cancelled.
  return run_protected(*queue, std::nullopt, cancellation::not_reported, [&] {
    median_filter::filter<256>(*queue, grid, *parameters);
    return false;
  });
}
