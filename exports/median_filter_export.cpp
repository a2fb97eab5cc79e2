// MedianFilter: the median filter of a square grid, in place.
#include "frame/async_errors.hpp"
#include "frame/queues.hpp"
#include "median_filter/median_filter.hpp"
#include "pelorin_terrain.h"

extern "C" PELORIN_API RunStatus MedianFilter(PelorinQueue* handle, float* grid,
                                             const MedianFilterParameters* parameters) {
  sycl::queue* queue = queue_of(handle);
  if (queue == nullptr || grid == nullptr || parameters == nullptr || parameters->size == 0) return RUN_FAILED;
  try {
    // Errors of earlier work are theirs; only this run's errors fail it.
    queue->throw_asynchronous();
    async_error_flag = false;
    median_filter::filter<256>(*queue, grid, *parameters);
    queue->wait();
    queue->throw_asynchronous();
    return async_error_flag ? RUN_FAILED : RUN_FINISHED;
  } catch (const sycl::exception& e) {
    return e.code() == sycl::errc::memory_allocation ? RUN_OUT_OF_DEVICE_MEMORY : RUN_FAILED;
  } catch (...) {
    return RUN_FAILED;
  }
}
