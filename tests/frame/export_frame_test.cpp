/*
 * Tests the export frame. check_device_memory tries an allocation of the estimate plus a 256 MiB
 * margin. MemoryNotice sends a memory budget to the host when a run opens and closes. run_export
 * and run_protected combine these with delivery of the queue's errors and turn the run's outcome
 * into a RunStatus. The tests watch host_a (the queue's record), host_b (the run's record),
 * async_error_flag, suppress_next_async_errors, the simulated device's counters and
 * pinned_pool_registry. Each of these is expected to be back at its starting state after every
 * call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/device_memory.hpp"
#include "frame/export_frame.hpp"
#include "frame/module_base.hpp"
#include "frame/usm_ptr.hpp"
#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::pending_async_errors;
using strings = std::vector<std::string>;
using notices = std::vector<std::size_t>;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// ---- check_device_memory ----

class DeviceMemoryTest : public frame_fixture {
 protected:
  // Room for 44 MiB of data next to the 256 MiB margin.
  simulated_device gpu{with_memory(usable_device("Sim GPU"), 300 * MiB)};
  // Both queues use queue_async_handler, so errors delivered on them reach host_a and set
  // async_error_flag.
  sycl::queue gpu_queue{gpu.device(), queue_async_handler{}};
  sycl::queue cpu_queue{host_device(), queue_async_handler{}};
};

// The CPU queue fits any size, even 2^50 bytes. On the GPU the limit is 44 MiB, since 44 MiB plus
// the 256 MiB margin makes exactly 300 MiB.
TEST_F(DeviceMemoryTest, RunFitsWhenItsBytesAndTheMarginFit) {
  struct {
    const char* what;
    sycl::queue* queue;
    std::uint64_t bytes;
    bool fits;
  } const cases[] = {
      {"CPU, more than any memory", &cpu_queue, std::uint64_t{1} << 50, true},
      {"GPU, room to spare", &gpu_queue, 10 * MiB, true},
      {"GPU, exactly full", &gpu_queue, 44 * MiB, true},
      {"GPU, one byte over", &gpu_queue, 44 * MiB + 1, false},
      {"GPU, far over", &gpu_queue, 50 * MiB, false},
  };
  // The trial must neither raise a flag that was down nor lower one that was up.
  for (const bool flag_before : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flag_before ? ", flag up" : ", flag down"));
      async_error_flag = flag_before;
      // The trial may suppress its own asynchronous errors, but it must restore async_error_flag
      // and lower the suppression flag again, whatever the result.
      EXPECT_EQ(check_device_memory(*c.queue, c.bytes), c.fits);
      EXPECT_EQ(async_error_flag, flag_before);
      EXPECT_FALSE(suppress_next_async_errors);
      EXPECT_EQ(pending_async_errors(), 0u);
      EXPECT_EQ(gpu.counters().bytes_in_use, 0u) << "the trial allocation is kept";
    }
  }
  EXPECT_TRUE(host_a::error.empty());
  // Only fitting trials allocate on the GPU: 10 MiB and 44 MiB for each flag setting, which makes
  // four allocations over two settings, each one freed.
  EXPECT_EQ(gpu.counters().allocations, 4u) << "two fitting trials, twice";
  EXPECT_EQ(gpu.counters().frees, 4u);
}

// An error queued before the trial is delivered and reported as usual, not swallowed by the
// trial's suppression, whether or not the trial fits.
TEST_F(DeviceMemoryTest, ErrorsPendingBeforeTheTrialAreReportedAsUsual) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "trial fits" : "trial fails");
    host_a::clear();
    async_error_flag = false;
    post_async_error(sycl_error("earlier kernel failed"));
    EXPECT_EQ(check_device_memory(gpu_queue, fits ? 10 * MiB : 50 * MiB), fits);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: earlier kernel failed"});
    EXPECT_TRUE(async_error_flag);
    EXPECT_FALSE(suppress_next_async_errors);
    EXPECT_EQ(pending_async_errors(), 0u);
  }
}

// An estimate so large that adding the margin wraps around must not look like a small run.
TEST_F(DeviceMemoryTest, EstimateNearTheTopOfTheRangeDoesNotFit) {
  // Without a range check, UINT64_MAX - 100 MiB plus 256 MiB would wrap to 156 MiB - 1 and appear
  // to fit in 300 MiB.
  EXPECT_FALSE(check_device_memory(gpu_queue, UINT64_MAX - 100 * MiB));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_FALSE(suppress_next_async_errors);
  EXPECT_TRUE(host_a::error.empty());
}

// ---- memory notices ----

using MemoryNoticeTest = frame_fixture;

// A CPU, a GPU named Graphics, a GPU with host unified memory and an accelerator all get the
// larger of the estimate and 64 MiB (67108864 bytes). A discrete GPU gets 64 MiB whatever the
// estimate.
TEST_F(MemoryNoticeTest, ValueByDeviceKind) {
  device_config graphics_in_name = usable_device("Sim Iris Xe Graphics", level_zero);
  device_config unified = usable_device("Sim APU", hip);
  unified.aspects = {host_unified_memory_aspect, usm_device_allocations_aspect, usm_host_allocations_aspect};
  const simulated_device discrete(usable_device("Sim RTX"));  // neither host unified memory nor "Graphics"
  const simulated_device integrated_by_name(graphics_in_name);
  const simulated_device integrated_by_memory(unified);
  const simulated_device accelerator(usable_device("Sim FPGA", opencl, sycl::info::device_type::accelerator));
  struct {
    const char* what;
    sycl::device device;
    std::uint64_t estimate;
    std::uint64_t value;
  } const cases[] = {
      {"CPU, small estimate", host_device(), 1 * MiB, 67108864},
      {"CPU, no estimate", host_device(), 0, 67108864},
      {"CPU, large estimate", host_device(), 100 * MiB, 100 * MiB},
      {"discrete GPU, small estimate", discrete.device(), 1 * MiB, 64 * MiB},
      {"discrete GPU, large estimate", discrete.device(), 4096 * MiB, 64 * MiB},
      {"GPU named Graphics, small estimate", integrated_by_name.device(), 1 * MiB, 64 * MiB},
      {"GPU named Graphics, large estimate", integrated_by_name.device(), 100 * MiB, 100 * MiB},
      {"GPU sharing host memory, small estimate", integrated_by_memory.device(), 1 * MiB, 64 * MiB},
      {"GPU sharing host memory, large estimate", integrated_by_memory.device(), 100 * MiB, 100 * MiB},
      {"accelerator, small estimate", accelerator.device(), 1 * MiB, 64 * MiB},
      {"accelerator, large estimate", accelerator.device(), 100 * MiB, 100 * MiB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(memory_notice_value(c.estimate, c.device), c.value);
  }
}

// The thermal part's copy as it stood when the opening notice came.
Callbacks thermal_copy_at_opening;

// Builds the run's record but hooks memory_budget_begin to take a copy of the thermal module's
// callbacks at the moment the opening notice arrives.
Callbacks record_watching_thermal() {
  Callbacks record = host_b::run_record();
  record.memory_budget_begin = [](size_t bytes) {
    thermal_copy_at_opening = module_callbacks(module_id::thermal);
    host_b::opened.push_back(bytes);
  };
  return record;
}

TEST_F(MemoryNoticeTest, OpensThroughTheRecordAndClosesThroughTheModulesCopy) {
  const simulated_device discrete(usable_device("Sim RTX"));
  sycl::queue queue(discrete.device(), queue_async_handler{});
  {
    // An estimate of 100 MiB on a discrete GPU gives a notice of 64 MiB.
    const MemoryNotice notice(100 * MiB, queue, record_watching_thermal(), module_id::thermal);
    EXPECT_EQ(notice.value(), 64 * MiB);
    EXPECT_EQ(host_b::opened, notices{64 * MiB});
    // The snapshot equals the record, so MemoryNotice installs the record as the thermal module's
    // copy before it sends the opening notice.
    EXPECT_TRUE(same_slots(thermal_copy_at_opening, record_watching_thermal())) << "the copy comes before the notice";
    EXPECT_TRUE(host_b::closed.empty());
    // Replacing the copy before the notice is destroyed shows that the closing notice goes through
    // whatever the module holds at that moment, host_a here, and not through the record given to
    // the constructor.
    module_callbacks(module_id::thermal) = host_a::run_record();  // as a module built with another record would
  }
  EXPECT_EQ(host_a::closed, notices{64 * MiB}) << "the closing notice follows the module's copy";
  EXPECT_TRUE(host_a::opened.empty());
  EXPECT_TRUE(host_b::closed.empty());
}

// ---- run_export ----

using RunExportTest = frame_fixture;

// A module with flow's id: builds its base with the run's record, fills a device grid and ends as asked.
bool flow_module_run(sycl::queue& queue, bool cancelled) {
  // Builds ModuleBase with the run's record and submits a kernel on module.queue. The returned
  // flag stands for the run's cancelled result.
  ModuleBase module(queue, host_b::run_record(), module_id::flow);
  const usm_ptr<float, 1> grid(16, module.queue);
  module.queue.parallel_for(sycl::range<1>(16), [data = grid->data](sycl::item<1> i) { data[i] = 1.0f; });
  return cancelled;
}

// A module whose construction fails after its base is built.
struct module_failing_in_construction {
  ModuleBase base;
  module_failing_in_construction(sycl::queue& queue, const Callbacks& record) : base(queue, record, module_id::flow) {
    // Registers a pinned pool for the queue before throwing, so the case shows that a failed
    // construction still leaves pinned_pool_registry empty.
    pinned_pool_for(queue);
    throw std::runtime_error("grid smaller than the stencil");
  }
};

// The cases set these rules. A cancelled run is RUN_CANCELLED only with cancellation::reported. An
// asynchronous error outranks cancellation. A memory_allocation SYCL error gives
// RUN_OUT_OF_DEVICE_MEMORY, and other exceptions give RUN_FAILED. Exception texts go to the run's
// record, host_b, and SYCL errors name the device. Asynchronous errors go to the queue's record,
// host_a.
TEST_F(RunExportTest, StatusAndTextsOfEveryEnding) {
  const std::string device = "AdaptiveCpp OpenMP host device (Native)";
  struct {
    const char* what;
    cancellation rule;
    std::function<bool(sycl::queue&)> run;
    RunStatus status;
    strings module_texts;
    strings device_texts;
  } const cases[] = {
      {"finished",
       cancellation::reported,
       [](sycl::queue& q) { return flow_module_run(q, false); },
       RUN_FINISHED,
       {},
       {}},
      {"cancelled, reported",
       cancellation::reported,
       [](sycl::queue& q) { return flow_module_run(q, true); },
       RUN_CANCELLED,
       {},
       {}},
      {"cancelled, not reported",
       cancellation::not_reported,
       [](sycl::queue& q) { return flow_module_run(q, true); },
       RUN_FINISHED,
       {},
       {}},
      {"asynchronous error",
       cancellation::reported,
       [](sycl::queue& q) {
         post_async_error(sycl_error("device lost"));
         return flow_module_run(q, false);
       },
       RUN_FAILED,
       {},
       {"Caught asynchronous SYCL exception: device lost"}},
      {"asynchronous error in a cancelled run",
       cancellation::reported,
       [](sycl::queue& q) {
         post_async_error(sycl_error("device lost"));
         return flow_module_run(q, true);
       },
       RUN_FAILED,
       {},
       {"Caught asynchronous SYCL exception: device lost"}},
      {"device memory exhausted",
       cancellation::reported,
       [](sycl::queue& q) -> bool {
         flow_module_run(q, false);
         throw sycl::exception(sycl::make_error_code(sycl::errc::memory_allocation), "no room for the grid");
       },
       RUN_OUT_OF_DEVICE_MEMORY,
       {"Memory allocation error on device " + device + ": no room for the grid"},
       {}},
      {"other SYCL error",
       cancellation::reported,
       [](sycl::queue&) -> bool {
         throw sycl::exception(sycl::make_error_code(sycl::errc::kernel), "kernel did not build");
       },
       RUN_FAILED,
       {"Runtime error on device " + device + ": kernel did not build"},
       {}},
      {"standard exception",
       cancellation::reported,
       [](sycl::queue&) -> bool { throw std::runtime_error("bad parameters"); },
       RUN_FAILED,
       {"Error: bad parameters"},
       {}},
      {"anything else",
       cancellation::reported,
       [](sycl::queue&) -> bool { throw 42; },
       RUN_FAILED,
       {"Unknown exception occurred."},
       {}},
      {"failure while the module is built",
       cancellation::reported,
       [](sycl::queue& q) -> bool {
         module_failing_in_construction module(q, host_b::run_record());
         return false;
       },
       RUN_FAILED,
       {"Error: grid smaller than the stencil"},
       {}},
  };
  // A queue as the host opens it: its asynchronous errors go to the record it was opened with.
  const queue_handle handle = create_queue_for("cpu", host_a::record());
  ASSERT_NE(handle, nullptr);
  sycl::queue& queue = *queue_of(handle.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    host_b::clear();
    // flow's copy is reset each time, so texts reaching host_b show that run_export installed the
    // run's record itself, even when the run throws before any module exists.
    module_callbacks(module_id::flow) = do_nothing_callbacks;
    async_error_flag = true;  // left over from an earlier run
    const RunStatus status =
        run_export(queue, host_b::run_record(), module_id::flow, 80 * MiB, c.rule, [&] { return c.run(queue); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(host_b::error, c.module_texts);
    EXPECT_EQ(host_a::error, c.device_texts);
    EXPECT_EQ(host_b::opened, notices{80 * MiB});
    EXPECT_EQ(host_b::closed, notices{80 * MiB});
    EXPECT_EQ(pending_async_errors(), 0u);
    // The failed-construction case registered a pool, so this also checks that run_export releases
    // the pools on a throwing path.
    EXPECT_TRUE(pinned_pool_registry.empty());
  }
}

// Errors of earlier work reach the host, but only the run's own errors fail it, whatever the device.
TEST_F(RunExportTest, ErrorsOfEarlierWorkDoNotFailTheRun) {
  const simulated_device gpu(usable_device("Sim GPU"));
  for (const sycl::device& device : {host_device(), gpu.device()}) {
    SCOPED_TRACE(device.get_info<sycl::info::device::name>());
    host_a::clear();
    host_b::clear();
    sycl::queue queue(device, queue_async_handler{}, sycl::property::queue::in_order{});
    // The error is pending when run_export starts. The run still finishes, yet the error reaches
    // host_a.
    post_async_error(sycl_error("earlier kernel failed"));
    const RunStatus status = run_export(queue, host_b::run_record(), module_id::flow, 0, cancellation::reported,
                                        [&] { return flow_module_run(queue, false); });
    EXPECT_EQ(status, RUN_FINISHED);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: earlier kernel failed"});
    EXPECT_EQ(pending_async_errors(), 0u);
  }
}

// A run that ends in an exception still waits for the work it submitted and delivers that work's errors, so that
// they are reported with this run and never fail the next one.
TEST_F(RunExportTest, RunEndingInAnExceptionDeliversItsWorksErrors) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  // The first launch, the module's grid kernel, fails. The run then throws on its own, and both
  // the exception text on host_b and the launch error on host_a are expected.
  gpu.fail_launch(1, sycl_error("launch timed out"));
  const RunStatus failed = run_export(queue, host_b::run_record(), module_id::flow, 0, cancellation::reported, [&] {
    flow_module_run(queue, false);
    throw std::runtime_error("grid smaller than the stencil");
    return false;
  });
  EXPECT_EQ(failed, RUN_FAILED);
  EXPECT_EQ(host_b::error, strings{"Error: grid smaller than the stencil"});
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
  EXPECT_EQ(pending_async_errors(), 0u);
  host_a::clear();
  // A second run on the same queue finishes with no error text, so nothing from the failed run was
  // left pending.
  EXPECT_EQ(run_export(queue, host_b::run_record(), module_id::flow, 0, cancellation::reported,
                       [&] { return flow_module_run(queue, false); }),
            RUN_FINISHED);
  EXPECT_TRUE(host_a::error.empty());
}

TEST_F(RunExportTest, RunThatCannotFitNeverStarts) {
  const simulated_device gpu(with_memory(usable_device("Sim GPU"), 300 * MiB));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  bool ran = false;
  // 50 MiB plus the 256 MiB margin exceeds the 300 MiB device, so run_export returns before any
  // notice is sent, any record is installed or the run begins.
  const RunStatus status = run_export(queue, host_b::run_record(), module_id::flow, 50 * MiB, cancellation::reported,
                                      [&] { return ran = true; });
  EXPECT_EQ(status, RUN_OUT_OF_DEVICE_MEMORY);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(host_b::opened.empty());
  EXPECT_TRUE(host_b::closed.empty());
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_TRUE(host_b::error.empty());
  // flow's callbacks are still do_nothing_callbacks, so a refused run installs no record.
  EXPECT_TRUE(same_slots(module_callbacks(module_id::flow), do_nothing_callbacks));
  EXPECT_FALSE(suppress_next_async_errors);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(RunExportTest, FailedLaunchFailsEvenACancelledRun) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  gpu.fail_launch(1, sycl_error("launch timed out"));
  // The launch failure makes even a cancelled run RUN_FAILED. The error goes to host_a and no text
  // goes to host_b.
  const RunStatus status = run_export(queue, host_b::run_record(), module_id::flow, 100 * MiB, cancellation::reported,
                                      [&] { return flow_module_run(queue, true); });
  EXPECT_EQ(status, RUN_FAILED);
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
  EXPECT_TRUE(host_b::error.empty());
  EXPECT_EQ(host_b::opened, notices{64 * MiB}) << "a discrete GPU";
  EXPECT_EQ(host_b::closed, notices{64 * MiB});
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(RunExportTest, DeviceArrayThatDoesNotFitEndsTheRunOutOfMemory) {
  const simulated_device gpu(with_memory(usable_device("Sim GPU"), 300 * MiB));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  // An estimate of 0 passes the check, and then the 400 MiB array exceeds the device's 300 MiB
  // inside the run.
  const RunStatus status = run_export(queue, host_b::run_record(), module_id::flow, 0, cancellation::reported, [&] {
    ModuleBase module(queue, host_b::run_record(), module_id::flow);
    const usm_ptr<std::byte, 1> heights(400 * MiB, module.queue);
    return false;
  });
  EXPECT_EQ(status, RUN_OUT_OF_DEVICE_MEMORY);
  // The failed allocation surfaces as a memory_allocation exception, so the text names the device
  // and its backend.
  EXPECT_EQ(host_b::error,
            strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate memory on device"});
  EXPECT_TRUE(host_a::error.empty()) << "the failed allocation's own error is dropped";
  EXPECT_EQ(host_b::opened, notices{64 * MiB});
  EXPECT_EQ(host_b::closed, notices{64 * MiB});
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_FALSE(suppress_next_async_errors);
}

// An export may leave out the memory check, the notices or both; its record still becomes the module's copy
// before the run, which its texts then use.
TEST_F(RunExportTest, OptionsLeaveOutTheMemoryCheckAndTheNotices) {
  const simulated_device gpu(with_memory(usable_device("Sim GPU"), 300 * MiB));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  struct {
    const char* what;
    frame_options options;
    // sent is the list of budgets expected in both the opening and the closing notices.
    notices sent;
  } const cases[] = {
      {"no memory check", {.memory_check = false}, {64 * MiB}},
      {"neither check nor notices", {.memory_check = false, .memory_notices = false}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_b::clear();
    module_callbacks(module_id::flow) = do_nothing_callbacks;
    bool copied_before_the_run = false;
    // With the check off, a 50 MiB estimate that this 300 MiB device would refuse reaches the run.
    // With the notices off, neither the opening nor the closing notice is sent.
    const RunStatus status = run_export(
        queue, host_b::run_record(), module_id::flow, 50 * MiB, cancellation::reported,
        [&]() -> bool {
          // Sampled inside the run, before the throw: the record is already flow's copy even with
          // the notices, which install it as shown above, turned off.
          copied_before_the_run = same_slots(module_callbacks(module_id::flow), host_b::run_record());
          throw std::runtime_error("stencil too small");
        },
        c.options);
    EXPECT_EQ(status, RUN_FAILED) << "the run was not refused for its memory";
    EXPECT_TRUE(copied_before_the_run);
    EXPECT_EQ(host_b::error, strings{"Error: stencil too small"});
    EXPECT_EQ(host_b::opened, c.sent);
    EXPECT_EQ(host_b::closed, c.sent);
  }
  // Leaving out the notices alone keeps the check: the run never starts.
  bool ran = false;
  EXPECT_EQ(run_export(queue, host_b::run_record(), module_id::flow, 50 * MiB, cancellation::reported,
                       [&] { return ran = true; }, {.memory_notices = false}),
            RUN_OUT_OF_DEVICE_MEMORY);
  EXPECT_FALSE(ran);
}

// Without a module the protected run tells the host nothing but its status; the queue's own errors still reach
// the device part's record.
TEST_F(RunExportTest, ProtectedRunWithoutAModuleSendsNoText) {
  struct {
    const char* what;
    std::function<bool(sycl::queue&)> run;
    RunStatus status;
    strings device_texts;
  } const cases[] = {
      {"finished", [](sycl::queue&) { return false; }, RUN_FINISHED, {}},
      {"cancelled", [](sycl::queue&) { return true; }, RUN_CANCELLED, {}},
      {"asynchronous error",
       [](sycl::queue&) {
         post_async_error(sycl_error("device lost"));
         return false;
       },
       RUN_FAILED,
       {"Caught asynchronous SYCL exception: device lost"}},
      {"device memory exhausted",
       [](sycl::queue&) -> bool {
         // Without a module, running out of device memory still gives RUN_OUT_OF_DEVICE_MEMORY,
         // only with no text.
         throw sycl::exception(sycl::make_error_code(sycl::errc::memory_allocation), "no room for the grid");
       },
       RUN_OUT_OF_DEVICE_MEMORY,
       {}},
      {"other SYCL error",
       [](sycl::queue&) -> bool { throw sycl::exception(sycl::make_error_code(sycl::errc::kernel), "no kernel"); },
       RUN_FAILED,
       {}},
      {"standard exception", [](sycl::queue&) -> bool { throw std::runtime_error("bad parameters"); }, RUN_FAILED, {}},
  };
  sycl::queue queue(host_device(), queue_async_handler{}, sycl::property::queue::in_order{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    async_error_flag = true;  // left over from an earlier run
    // std::nullopt stands for having no module. Only the queue's own asynchronous errors produce a
    // text, on host_a.
    EXPECT_EQ(run_protected(queue, std::nullopt, cancellation::reported, [&] { return c.run(queue); }), c.status);
    EXPECT_EQ(host_a::error, c.device_texts);
    EXPECT_EQ(pending_async_errors(), 0u);
  }
}

TEST_F(RunExportTest, NormalRunReleasesTheQueuesPinnedPools) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue(gpu.device(), queue_async_handler{}, sycl::property::queue::in_order{});
  // Counts the live host blocks first, so the end can show that the pool's blocks were freed.
  const std::size_t host_blocks_before = hostsycl::testing::live_host_allocations();
  const RunStatus status = run_export(queue, host_b::run_record(), module_id::flow, 0, cancellation::reported, [&] {
    // The pool is taken inside the run, so it is registered under this queue until run_export
    // ends.
    const std::shared_ptr<HostPinnedMemoryPool> pool = pinned_pool_for(queue);
    pool->give_back(pool->allocate(256));
    return false;
  });
  EXPECT_EQ(status, RUN_FINISHED);
  // After RUN_FINISHED the registry is empty and the live host allocation count is back to its
  // start, so run_export released the pool together with its blocks.
  EXPECT_TRUE(pinned_pool_registry.empty());
  EXPECT_EQ(hostsycl::testing::live_host_allocations(), host_blocks_before);
}

}  // namespace
