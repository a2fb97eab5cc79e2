// What the export frame promises a host, held against every computing export of the export table: missing
// arguments, unusable sizes and the row's misuse refused before the run with no grid written, the memory notices
// around it, status 2 at once on a device without room, the status of a cancelled run, and the grids the export
// only reads left as they came. The exports are the library's own, linked in and found by name as a host finds
// them, so that simulated devices reach them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "host_kit/export_table.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"

// Names the row in the messages of a failing case.
static void PrintTo(const export_row* row, std::ostream* out) { *out << row->name; }

namespace {

using namespace test_support;
using notices = std::vector<std::size_t>;

constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr std::size_t side = 32;                     // the calls' grids: side x side cells
constexpr std::size_t small_grid_notice = 64 * MiB;  // what the notices of a run on such grids carry on the CPU
constexpr std::size_t small_device = 64 * MiB;       // cannot hold any estimate with the 256 MiB margin

std::vector<const export_row*> computing_rows() {
  std::vector<const export_row*> rows;
  for (const export_row& row : export_table())
    if (row.kind == export_kind::computing) rows.push_back(&row);
  return rows;
}

// The cells of every grid the call passes.
std::vector<std::vector<float>> grids_of(const export_call& call) {
  std::vector<std::vector<float>> grids;
  for (const call_argument& argument : call.arguments()) grids.push_back(argument.grid.cells);
  return grids;
}

// A NaN whose payload no export writes: output grids start as zeros, which a call that writes zeros would leave
// as they were.
const float unwritten = std::bit_cast<float>(std::uint32_t{0x7fc5e171});

// Fills every grid the export may write with the sentinel, then gives the cells of every grid the call passes.
std::vector<std::vector<float>> sentinel_grids(export_call& call) {
  for (call_argument& argument : call.arguments())
    if (argument.role != argument_role::read_only) std::ranges::fill(argument.grid.cells, unwritten);
  return grids_of(call);
}

// Whether the export refuses the call with an "Error: ..." text: only through a callbacks record, and not for a
// missing pointer where the row says the export refuses those with the status alone.
bool refused_with_text(const export_row& row, const export_call& call) {
  if (!row.frame.takes_callbacks || !call.callbacks_given) return false;
  const bool pointer_missing =
      !call.queue_given || !call.record_given ||
      std::ranges::any_of(call.arguments(), [](const call_argument& a) { return !a.optional && !a.given; });
  return !pointer_missing || row.names_missing_pointers;
}

// Every grid of the call holds the bits it held before, or only those the export reads when read_only is set.
void expect_grids_as_before(const export_call& call, const std::vector<std::vector<float>>& before,
                            bool read_only_only = false) {
  for (std::size_t i = 0; i < before.size(); ++i) {
    const call_argument& argument = call.arguments()[i];
    if (read_only_only && argument.role != argument_role::read_only) continue;
    EXPECT_TRUE(same_bits(argument.grid.cells, before[i], argument.grid.width)) << argument.name;
  }
}

class ExportContract : public frame_fixture, public ::testing::WithParamInterface<const export_row*> {
 protected:
  const export_row& row() const { return *GetParam(); }

  // Runs the call on the queue with host_b's run record (host_a is the device part's).
  RunStatus run(const export_call& call, sycl::queue& on) {
    void* const function = dlsym(RTLD_DEFAULT, row().name);
    if (function == nullptr) {
      ADD_FAILURE() << row().name << " is not exported";
      return -1;
    }
    return row().invoke(function, call.pointers(handle_of(&on), &record));
  }

  // A call the export refuses before its run: status 3, one "Error: ..." text where the export sends one (else
  // none), no notice, no progress and no grid written.
  void expect_refused(export_call& call) {
    host_b::clear();
    const std::vector<std::vector<float>> before = sentinel_grids(call);
    EXPECT_EQ(run(call, queue), RUN_FAILED);
    if (refused_with_text(row(), call)) {
      ASSERT_EQ(host_b::error.size(), 1u);
      EXPECT_EQ(host_b::error[0].rfind("Error: ", 0), 0u) << host_b::error[0];
    } else {
      EXPECT_TRUE(host_b::error.empty());
    }
    EXPECT_TRUE(host_b::opened.empty());
    EXPECT_TRUE(host_b::progress.empty());
    expect_grids_as_before(call, before);
  }

  sycl::queue queue = library_queue();
  const Callbacks record = host_b::run_record();
};

// Each required pointer, the queue, the record and the callbacks record left out in turn, then an unusable size,
// then the row's misuse: refused before the run. Nothing is written, so one call serves every case but the misuse.
TEST_P(ExportContract, RefusesUnusableCallsBeforeTheRun) {
  export_call call = row().usable_call(side, side);
  for (call_argument& argument : call.arguments()) {
    if (argument.optional || !argument.given) continue;
    SCOPED_TRACE(argument.name);
    argument.given = false;
    expect_refused(call);
    argument.given = true;
  }
  const struct {
    const char* what;
    bool export_call::*given;
  } left_out[] = {
      {"no queue", &export_call::queue_given},
      {"no record", &export_call::record_given},
      {"no callbacks record", &export_call::callbacks_given},
  };
  for (const auto& c : left_out) {
    if (c.given == &export_call::callbacks_given && !row().frame.takes_callbacks) continue;
    SCOPED_TRACE(c.what);
    call.*c.given = false;
    expect_refused(call);
    call.*c.given = true;
  }
  {
    SCOPED_TRACE("an unusable size");
    row().unusable_size(call);
    expect_refused(call);
  }
  SCOPED_TRACE(row().misuse);
  export_call misused = row().usable_call(side, side);
  row().misuse_call(misused);
  expect_refused(misused);
}

// A usable run on the processor, for a host that answers every cancel query with yes: status 1 where the export
// reports cancellation, else 0; notices of 64 MiB (what a small grid's carry) before and after it; the grids it
// only reads left as they came. On a device that cannot hold the estimate with its margin, the run ends with
// status 2 before it starts.
TEST_P(ExportContract, RunsInsideTheFrame) {
  {
    const export_call call = row().usable_call(side, side);
    const std::vector<std::vector<float>> before = grids_of(call);
    host_b::cancel_answer = true;
    const RunStatus status = run(call, queue);
    if (row().frame.reports_cancellation) {
      EXPECT_GT(host_b::cancel_queries, 0) << "the run never asked whether to stop";
      EXPECT_EQ(status, RUN_CANCELLED);
    } else {
      EXPECT_EQ(status, RUN_FINISHED);
    }
    EXPECT_TRUE(host_b::error.empty());
    EXPECT_TRUE(host_a::error.empty());
    const notices expected = row().frame.memory_notices ? notices{small_grid_notice} : notices{};
    EXPECT_EQ(host_b::opened, expected);
    EXPECT_EQ(host_b::closed, expected);
    expect_grids_as_before(call, before, true);
  }
  if (row().frame.memory_check) {
    SCOPED_TRACE("a device without room");
    host_b::clear();
    const simulated_device gpu(with_memory(usable_device("Small GPU"), small_device));
    sycl::queue small = library_queue(gpu.device());
    export_call call = row().usable_call(side, side);
    const std::vector<std::vector<float>> before = sentinel_grids(call);
    EXPECT_EQ(run(call, small), RUN_OUT_OF_DEVICE_MEMORY);
    EXPECT_TRUE(host_b::opened.empty());
    EXPECT_TRUE(host_b::closed.empty());
    EXPECT_TRUE(host_b::error.empty());
    expect_grids_as_before(call, before);
    EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryComputingExport, ExportContract, ::testing::ValuesIn(computing_rows()),
                         [](const ::testing::TestParamInfo<const export_row*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
