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

// Thresholds are sums of rounded steps and may pass the total by a few ulps: finishing always reports.
bool ModuleBase::report_due(double done) const { return !(done < next_report && done < work_total); }

bool ModuleBase::count_work(double amount) {
  work_done += amount;
  if (!report_due(work_done)) return false;
  next_report += work_total * progress_step;
  queue.wait();
  queue.throw_asynchronous();
  // A run that planned no work is done as soon as it counts any.
  callbacks.progress(work_total > 0 ? 100.0 * work_done / work_total : 100.0);
  if (!callbacks.cancel_requested()) return false;
  cancelled = true;
  return true;
}

std::int64_t ModuleBase::steps_until_report(double amount, std::int64_t limit) const {
  // Summed step by step, as count_work sums them, so that the group ends on the very step that reports.
  double done = work_done;
  for (std::int64_t steps = 1; steps < limit; ++steps) {
    done += amount;
    if (report_due(done)) return steps;
  }
  return limit;
}

bool ModuleBase::count_steps(double amount, std::int64_t steps) {
  for (std::int64_t step = 0; step < steps; ++step)
    if (count_work(amount)) return true;
  return false;
}
