#include "module_base.hpp"

#include "pinned_pools.hpp"

ModuleBase::ModuleBase(sycl::queue& caller_queue, const Callbacks& record, module_id module)
    : queue(caller_queue), callbacks(filled_in(record)) {
  callbacks.progress(0.0);
  keep_callbacks(module, record);
}

ModuleBase::~ModuleBase() { release_pinned_pools(queue); }

void ModuleBase::plan_work(double amount) {
  work_total += amount;
  next_report = work_total * progress_step;
}

bool ModuleBase::count_work(double amount) {
  work_done += amount;
  // Thresholds are sums of rounded steps and may pass the total by a few ulps: finishing always reports.
  if (work_done < next_report && work_done < work_total) return false;
  next_report += work_total * progress_step;
  queue.wait();
  queue.throw_asynchronous();
  // A run that planned no work is done as soon as it counts any.
  callbacks.progress(work_total > 0 ? 100.0 * work_done / work_total : 100.0);
  if (!callbacks.cancel_requested()) return false;
  cancelled = true;
  return true;
}
