// StampInstancer_Populate as a host calls it: refusals before the run, notices, a device with its own memory,
// memory that runs out at each allocation, and failed kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "stamp_instancer/parameters.hpp"
#include "tests/stamp_instancer/stamp_reference.hpp"
#include "tests/support/device_hog.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;
using stamp_instancer::Instance;
using stamp_instancer::Parameters;
using notices = std::vector<std::size_t>;
using strings = std::vector<std::string>;

constexpr std::size_t MiB = std::size_t{1} << 20;
constexpr std::int32_t W = 64, H = 64, stamps = 3, count = 100;
constexpr Parameters usable = {W, H, 8, 8 * stamps, 8, 8, count};  // every allocation a multiple of 64 bytes

// A host's arguments: hills, ids, an atlas of three stamps and instances scattered over the grid.
struct arguments {
  stamp_reference::grids grids{noisy_hills(W, H, 3, 2.0f), irregular_values(W* H, 4, 1.0f)};
  std::vector<float> atlas = irregular_values(8 * 8 * stamps, 5, 3.0f);
  std::vector<Instance> instances = stamp_reference::scattered_instances(count, usable, stamps, 6);
  Parameters params = usable;

  RunStatus run(sycl::queue& queue, const Callbacks* callbacks) {
    return StampInstancer_Populate(handle_of(&queue), grids.heights.data(), grids.ids.data(), atlas.data(),
                                   instances.data(), &params, callbacks);
  }
};

class StampInstancerExport : public frame_fixture {
 protected:
  const Callbacks callbacks = host_a::run_record();
};

// The record fields and instances a run refuses, and the texts of missing pointers: status 3 and one text before
// any notice, nothing touched. That every pointer and an unusable size are refused so, the contract test checks
// for every export.
TEST_F(StampInstancerExport, RefusesUnusableArgumentsBeforeTheRun) {
  enum pointer { none, heights, atlas };
  const struct {
    const char* what;
    pointer missing_pointer;
    void (*spoil)(arguments&);
    std::string text;
  } cases[] = {
      {"no heights", heights, nullptr, "Error: stamp instancing needs a queue, heights, ids, parameters and callbacks"},
      {"no atlas", atlas, nullptr, "Error: instances need an atlas and an instance array"},
      {"negative count", none, [](arguments& a) { a.params.instance_count = -3; },
       "Error: instance_count must not be negative"},
      {"negative atlas height", none, [](arguments& a) { a.params.atlas_height = -1; },
       "Error: the atlas size must not be negative"},
      {"stamp past the atlas", none, [](arguments& a) { a.instances[41].stamp = stamps; },
       "Error: instance 41 has stamp 3, which does not lie within the atlas"},
      {"position not finite", none, [](arguments& a) { a.instances[7].y = std::numeric_limits<float>::infinity(); },
       "Error: instance 7 has a position that is not finite"},
  };
  sycl::queue queue = library_queue();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    arguments a;
    if (c.spoil) c.spoil(a);
    const arguments before = a;
    const auto given = [&](pointer p, auto* value) { return c.missing_pointer == p ? nullptr : value; };
    EXPECT_EQ(StampInstancer_Populate(handle_of(&queue), given(heights, a.grids.heights.data()), a.grids.ids.data(),
                                      given(atlas, a.atlas.data()), a.instances.data(), &a.params, &callbacks),
              RUN_FAILED);
    EXPECT_EQ(host_a::error, strings{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(same_bits(a.grids.heights, before.grids.heights));
    EXPECT_TRUE(same_bits(a.grids.ids, before.grids.ids));
    EXPECT_EQ(a.instances.front().z, before.instances.front().z);
  }
}

// Notices carry 8 bytes a cell, 4 an atlas value and 16 an instance, at least 64 MiB (the least, for small grids,
// the contract test checks for every export).
TEST_F(StampInstancerExport, NoticesCarryTheGridsAtlasAndInstances) {
  sycl::queue queue = library_queue();
  std::vector<float> heights(4096 * 2048, 1.0f), ids(heights.size());
  const float atlas = 2.0f;
  Instance instance = {5.0f, 5.0f, 0, 0.0f};
  const Parameters large = {2048, 4096, 1, 1, 1, 1, 1};
  ASSERT_EQ(
      StampInstancer_Populate(handle_of(&queue), heights.data(), ids.data(), &atlas, &instance, &large, &callbacks),
      RUN_FINISHED);
  EXPECT_EQ(host_a::opened, notices{64 * MiB + 4 + 16});
  EXPECT_EQ(host_a::closed, notices{64 * MiB + 4 + 16});
  EXPECT_EQ(heights[5 * 2048 + 5], 3.0f);
  EXPECT_TRUE(host_a::error.empty());
}

// A device with its own memory gives the processor's grids, and the caller's z keep their values there, while
// on the processor they receive the base heights.
TEST_F(StampInstancerExport, ADeviceWithItsOwnMemoryGivesTheProcessorsGridsAndKeepsTheCallersZ) {
  sycl::queue cpu = library_queue();
  arguments on_cpu;
  std::vector<Instance> expected_instances = on_cpu.instances;
  const stamp_reference::grids expected =
      stamp_reference::populate(on_cpu.grids, on_cpu.atlas, expected_instances, usable);
  ASSERT_EQ(on_cpu.run(cpu, &callbacks), RUN_FINISHED);
  EXPECT_TRUE(same_bits(on_cpu.grids.heights, expected.heights, W));
  for (std::size_t n = 0; n < expected_instances.size(); ++n)
    EXPECT_EQ(bits(on_cpu.instances[n].z), bits(expected_instances[n].z)) << n;

  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  arguments a;
  const std::vector<Instance> given = a.instances;
  ASSERT_EQ(a.run(on_gpu, &callbacks), RUN_FINISHED);
  EXPECT_TRUE(same_bits(a.grids.heights, on_cpu.grids.heights, W));
  EXPECT_TRUE(same_bits(a.grids.ids, on_cpu.grids.ids, W));
  for (std::size_t n = 0; n < given.size(); ++n) EXPECT_EQ(bits(a.instances[n].z), bits(given[n].z)) << n;
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_TRUE(host_a::error.empty());
}

// A host that takes device memory in the opening notice's callback, leaving room for fewer and fewer of the
// run's arrays: each allocation in turn fails with status 2 and the memory text, the closing notice equals the
// opening one, the grids come back as they were, and the device's memory is all returned.
TEST_F(StampInstancerExport, EachAllocationThatFailsEndsTheRunOutOfMemory) {
  const std::size_t grid = W * H * sizeof(float), instance_array = count * sizeof(Instance);
  const std::size_t atlas = 8 * 8 * stamps * sizeof(float);
  const device_config config =
      with_memory(usable_device("Sim GPU"), 256 * MiB + stamp_instancer::memory_estimate(usable));
  const simulated_device gpu(config);
  sycl::queue queue = library_queue(gpu.device());
  // Room for the arrays built before the one that fails: heights, ids, instances, atlas, then all of them.
  const std::size_t rooms[] = {0, grid, 2 * grid, 2 * grid + instance_array, 2 * grid + instance_array + atlas};
  for (const std::size_t room : rooms) {
    SCOPED_TRACE(::testing::Message() << room << " bytes of room");
    host_a::clear();
    Callbacks record = device_hog::record<host_a>(queue, config.memory_capacity - room);
    arguments a;
    const arguments before = a;
    const RunStatus status = a.run(queue, &record);
    ASSERT_TRUE(device_hog::release());
    const bool fits = room == rooms[4];
    EXPECT_EQ(status, fits ? RUN_FINISHED : RUN_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(host_a::error, fits ? strings{}
                                  : strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate "
                                            "memory on device"});
    EXPECT_EQ(host_a::closed, host_a::opened);
    EXPECT_EQ(host_a::opened.size(), 1u);
    EXPECT_EQ(same_bits(a.grids.heights, before.grids.heights), !fits);
    EXPECT_TRUE(fits || same_bits(a.grids.ids, before.grids.ids));
    EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  }
}

// A kernel that fails posts an asynchronous error: the run returns 3 after its closing notice.
TEST_F(StampInstancerExport, FailedKernelFailsTheRun) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue = library_queue(gpu.device());
  for (const std::size_t failing : {1, 2}) {
    SCOPED_TRACE(failing);
    host_a::clear();
    gpu.fail_launch(failing, sycl_error("launch timed out"));
    arguments a;
    EXPECT_EQ(a.run(queue, &callbacks), RUN_FAILED);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
    EXPECT_EQ(host_a::closed, host_a::opened);
    EXPECT_EQ(host_a::closed.size(), 1u);
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
