/*
 * Times a whole run on the steady clock, from building the module to delivering its pending
 * errors.
 */
#include "timed_run.hpp"

#include <chrono>

#include "arrakis.hpp"
#include "execution_time.hpp"
#include "frame/export_frame.hpp"

namespace arrakis {

bool timed_run(sycl::queue& queue, float* height, float* sand, float* trails, const Parameters& params,
               const Callbacks& callbacks) {
  const auto start = std::chrono::steady_clock::now();
  bool cancelled = false;
  {
    Arrakis module(queue, height, sand, trails, params, callbacks);
    module.process();
    cancelled = module.cancelled;
  }
  deliver_pending_errors(queue);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  module_callbacks(module_id::arrakis).info(execution_time_text(elapsed.count()).c_str());
  return cancelled;
}

}  // namespace arrakis
