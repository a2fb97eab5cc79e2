#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame/module_base.hpp"
#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::pending_async_errors;

using ModuleBaseTest = frame_fixture;

// A module with flow's id, with host_b as the run's record; the device part's record stays host_a.
struct flow_run {
  sycl::queue queue{host_device(), queue_async_handler{}};
  std::optional<ModuleBase> module;
  flow_run() { module.emplace(queue, host_b::record(), module_id::flow); }
};

TEST_F(ModuleBaseTest, ConstructionReportsZeroAndTakesTheRecord) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue(gpu.device(), queue_async_handler{});
  {
    const ModuleBase module(queue, host_b::record(), module_id::flow);
    EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
    EXPECT_TRUE(same_slots(module_callbacks(module_id::flow), host_b::record()));
    EXPECT_TRUE(same_slots(module_callbacks(module_id::device), host_a::record()));
    EXPECT_TRUE(module.queue == queue);
    pinned_pool_for(queue)->give_back(pinned_pool_for(queue)->allocate(64));
    ASSERT_EQ(pinned_pool_registry.size(), 1u);
  }
  EXPECT_TRUE(pinned_pool_registry.empty()) << "the module releases its queue's pool";
  EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
  EXPECT_EQ(host_b::cancel_queries, 0);
  EXPECT_TRUE(host_a::progress.empty());
}

TEST_F(ModuleBaseTest, ReportsAtEveryFivePercent) {
  flow_run run;
  run.module->plan_work(100);
  std::vector<double> expected = {0.0};
  for (int done = 1; done <= 100; ++done) {
    EXPECT_FALSE(run.module->count_work(1));
    if (done % 5 == 0) expected.push_back(done);
    ASSERT_EQ(host_b::progress, expected) << "after " << done;
  }
  EXPECT_EQ(host_b::cancel_queries, 20) << "the cancel query comes with each report";
}

TEST_F(ModuleBaseTest, FinishingThePlannedWorkReportsAHundred) {
  // A jump over several thresholds moves the next one by a single step, so uneven amounts can use up all
  // twenty thresholds before the work is done.
  const double amounts[] = {1, 13, 10, 7, 10, 3, 7,  3, 1, 3,  13, 10, 13, 3, 13,
                            7, 10, 13, 3, 3,  3, 10, 7, 7, 10, 3,  1,  3,  7, 1};
  flow_run run;
  run.module->plan_work(198);
  for (const double amount : amounts) run.module->count_work(amount);
  EXPECT_EQ(host_b::progress.back(), 100.0);
}

TEST_F(ModuleBaseTest, OneReportPerCallWhenAmountsPassSeveralThresholds) {
  flow_run run;
  run.module->plan_work(100);
  struct {
    double amount;
    std::optional<double> report;
  } const steps[] = {{12, 12},          {0, 12}, {0, std::nullopt}, {2, std::nullopt}, {1, 15}, {30, 45},
                     {0, 45},           {0, 45}, {0, 45},           {0, 45},           {0, 45}, {0, std::nullopt},
                     {4, std::nullopt}, {1, 50}};
  std::vector<double> expected = {0.0};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    run.module->count_work(steps[i].amount);
    if (steps[i].report) expected.push_back(*steps[i].report);
    ASSERT_EQ(host_b::progress, expected) << "step " << i;
  }
}

TEST_F(ModuleBaseTest, PlanningMoreWorkRestartsTheThresholds) {
  flow_run run;
  run.module->plan_work(100);
  run.module->count_work(50);
  EXPECT_EQ(host_b::progress, (std::vector<double>{0.0, 50.0}));
  run.module->plan_work(100);
  // The thresholds start again at 5 % of the new total, 10: the 50 already done passes them one report at a
  // time, at 10, 20, 30, 40 and 50.
  for (int call = 0; call < 6; ++call) run.module->count_work(0);
  EXPECT_EQ(host_b::progress, (std::vector<double>{0.0, 50.0, 25.0, 25.0, 25.0, 25.0, 25.0}));
}

TEST_F(ModuleBaseTest, ReportedProgressStaysWithinRangeWithoutWork) {
  flow_run run;
  run.module->plan_work(0);
  run.module->count_work(0);
  for (const double percent : host_b::progress) EXPECT_TRUE(percent >= 0.0 && percent <= 100.0) << percent;
}

TEST_F(ModuleBaseTest, CancelQueryIsAskedOnlyWithAReport) {
  flow_run run;
  host_b::cancel_answer = true;
  run.module->plan_work(100);
  EXPECT_FALSE(run.module->count_work(4));
  EXPECT_FALSE(run.module->cancelled);
  EXPECT_EQ(host_b::cancel_queries, 0);
  EXPECT_TRUE(run.module->count_work(1));
  EXPECT_TRUE(run.module->cancelled);
  EXPECT_EQ(host_b::cancel_queries, 1);
}

// Steps run in groups between counts, each group cut by steps_until_report, report at the ends of the groups what
// counting every step reports: the same reports, with the same values.
TEST_F(ModuleBaseTest, GroupsCutAtTheNextReportReportAsSingleSteps) {
  const struct {
    double planned, amount;
    int steps, limit;
  } cases[] = {
      {100, 1, 100, 8},      // a report every fifth step
      {100, 0.1, 1000, 32},  // sums of rounded steps
      {21, 7, 3, 8},         // every step passes several thresholds
      {1000, 3, 300, 1},     // groups of one step
      {1000, 3, 320, 16},    // more steps than planned
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.steps));
    host_b::clear();
    {
      flow_run run;
      run.module->plan_work(c.planned);
      for (int step = 0; step < c.steps; ++step) run.module->count_work(c.amount);
    }
    const std::vector<double> single_steps = host_b::progress;
    host_b::clear();
    flow_run run;
    run.module->plan_work(c.planned);
    for (int done = 0; done < c.steps;) {
      const auto group = static_cast<int>(run.module->steps_until_report(c.amount, std::min(c.limit, c.steps - done)));
      ASSERT_GE(group, 1);
      ASSERT_LE(group, std::min(c.limit, c.steps - done));
      const std::size_t reports = host_b::progress.size();
      EXPECT_FALSE(run.module->count_steps(c.amount, group - 1));
      ASSERT_EQ(host_b::progress.size(), reports) << "a report inside a group, after step " << done;
      run.module->count_work(c.amount);
      done += group;
    }
    EXPECT_EQ(host_b::progress, single_steps);
  }
}

TEST_F(ModuleBaseTest, CountedStepsStopAtTheStepWhoseReportCancels) {
  flow_run run;
  host_b::cancel_answer = true;
  run.module->plan_work(100);
  EXPECT_TRUE(run.module->count_steps(1, 12));
  EXPECT_TRUE(run.module->cancelled);
  EXPECT_EQ(host_b::cancel_queries, 1);
  host_b::cancel_answer = false;
  run.module->count_work(5);  // the fifth step stopped the count: 10 done now
  EXPECT_EQ(host_b::progress, (std::vector<double>{0.0, 5.0, 10.0}));
}

TEST_F(ModuleBaseTest, AReportDeliversPendingErrors) {
  flow_run run;
  run.module->plan_work(100);
  post_async_error(sycl_error("kernel failed"));
  run.module->count_work(4);
  EXPECT_EQ(pending_async_errors(), 1u) << "no report, no delivery";
  EXPECT_FALSE(async_error_flag);
  run.module->count_work(1);
  EXPECT_EQ(pending_async_errors(), 0u);
  EXPECT_TRUE(async_error_flag);
  EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: kernel failed"});
  EXPECT_TRUE(host_b::error.empty());
}

}  // namespace
