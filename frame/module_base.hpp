// The leading part of every module object: the run's callbacks, progress and cancellation, and the queue.
#pragma once

#include <cstdint>
#include <sycl/sycl.hpp>

#include "callbacks.hpp"

class ModuleBase {
 public:
  // Reports progress 0 and makes the record the module's callbacks copy.
  ModuleBase(sycl::queue& queue, const Callbacks& record, module_id module);
  // Releases the queue's pinned pools; the queue copy then delivers pending asynchronous errors as it goes.
  ~ModuleBase();
  ModuleBase(const ModuleBase&) = delete;
  ModuleBase& operator=(const ModuleBase&) = delete;

  // Adds work to the total; reports come at every further 5 % of the new total.
  void plan_work(double amount);
  // Counts work done and reports progress when a threshold is passed. Returns true when the run is to stop.
  bool count_work(double amount);
  // How many steps of the given amount in a row, at most limit (at least 1), take the work done to the next report:
  // a group of steps run between two counts and cut there reports, and stops, where counting each step would.
  std::int64_t steps_until_report(double amount, std::int64_t limit) const;
  // Counts the given number of steps of the given amount, each as count_work does. Returns true when the run is
  // to stop, after the step that said so.
  bool count_steps(double amount, std::int64_t steps);

  sycl::queue queue;       // the caller's queue
  bool cancelled = false;  // set once the cancel query said to stop

 private:
  static constexpr double progress_step = 0.05;

  bool report_due(double done) const;

  Callbacks callbacks;
  double work_done = 0;
  double work_total = 0;
  double next_report = 0;  // the work done at which progress is next reported
};
