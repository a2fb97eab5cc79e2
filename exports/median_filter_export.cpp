// MedianFilter: the median filter of a square grid, in place.
#include "frame/export_frame.hpp"
#include "frame/queues.hpp"
#include "median_filter/median_filter.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus MedianFilter(PelorinQueue* handle, float* grid,
                                              const MedianFilterParameters* parameters) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || grid == nullptr || parameters == nullptr) return RUN_FAILED;
  // The filter takes no callbacks record: it tells the host nothing but its status.
  if (const auto reason = median_filter::refusal(*parameters)) return refuse_run(nullptr, *reason);
  // No memory check and no memory notices; the filter is never cancelled.
  return run_protected(*queue, std::nullopt, cancellation::not_reported, [&] {
    median_filter::filter<median_filter::sort_length>(*queue, grid, *parameters);
    return false;
  });
}
