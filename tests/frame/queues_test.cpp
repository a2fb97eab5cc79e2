/*
 * Tests the queue entry points. CreateSyclQueue, called here through create_queue_for, opens an
 * in-order queue on the first device whose record matches a selector text. That text is either
 * "cpu" for the host processor or the slash-separated type word, backend, vendor, name and
 * property47 fields that selector_of builds. It returns null when nothing matches or that device
 * is outdated, and any record passed becomes the device part's callbacks, which receive every
 * queue's asynchronous errors. GetDeviceInfo describes a queue's device, and destroying a queue
 * releases its context's pinned pool and delivers pending errors.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/processor_info.hpp"
#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::live_host_allocations;
using hostsycl::testing::pending_async_errors;
using sycl::info::device_type;
using strings = std::vector<std::string>;

using CreateSyclQueueTest = frame_fixture;
using DeviceInfoTest = frame_fixture;
using DestroySyclQueueTest = frame_fixture;

// The device behind a handle's queue, for comparing with the expected device.
sycl::device device_of(const queue_handle& handle) { return queue_of(handle.get())->get_device(); }

// type_word and type_code_of_word invert each other for codes 1 to 5, while "cpu" and the empty
// text give 0, outside that range.
TEST_F(CreateSyclQueueTest, TypeWordsSelectEveryTypeCode) {
  for (std::int32_t code = 1; code <= 5; ++code) {
    const std::string word = type_word(code);
    EXPECT_EQ(type_code_of_word(word), code) << word;
  }
  EXPECT_EQ(type_code_of_word("cpu"), 0);
  EXPECT_EQ(type_code_of_word(""), 0);
}

TEST_F(CreateSyclQueueTest, CpuOpensAnInOrderQueueOnTheHostProcessor) {
  const queue_handle queue = create_queue_for("cpu", host_a::record());
  ASSERT_NE(queue, nullptr);
  EXPECT_TRUE(device_of(queue) == host_device());
  EXPECT_TRUE(queue_of(queue.get())->is_in_order());
  // Only the exact lowercase text opens the host queue; other case, spaces and a trailing slash
  // give null.
  for (const char* other : {"CPU", " cpu", "cpu ", "cpu/", "Cpu"})
    EXPECT_EQ(create_queue_for(other, host_a::record()), nullptr) << '"' << other << '"';
}

// "cpu" means the host processor only: with it hidden the call fails, and an available GPU does
// not stand in.
TEST_F(CreateSyclQueueTest, CpuNeedsAProcessor) {
  const hidden_host_device hidden;
  EXPECT_EQ(create_queue_for("cpu", host_a::record()), nullptr);
  const simulated_device gpu(usable_device("Sim GPU"));
  EXPECT_EQ(create_queue_for("cpu", host_a::record()), nullptr);
}

// One row of the type table: how the simulated device is set up, and the type code its
// device_record must derive.
struct typed_device {
  const char* what;
  int backend;
  device_type type;
  std::set<int> aspects;
  std::int32_t code;
};

TEST_F(CreateSyclQueueTest, RecordTextsOpenTheirDevice) {
  const std::set<int> device_only = {usm_device_allocations_aspect};
  const std::set<int> pinned = {usm_device_allocations_aspect, usm_host_allocations_aspect};
  const std::set<int> unified = {host_unified_memory_aspect, usm_device_allocations_aspect,
                                 usm_host_allocations_aspect};
  // The CPU rows differ only by backend, giving 1 for openmp_host and 2 for OpenCL; the GPU rows
  // differ by backend and by host unified memory.
  const typed_device kinds[] = {
      {"native CPU", openmp_host, device_type::cpu, device_only, 1},
      {"other CPU", opencl, device_type::cpu, device_only, 2},
      {"integrated GPU", level_zero, device_type::gpu, unified, 3},
      {"discrete GPU", cuda, device_type::gpu, pinned, 4},
      {"accelerator", opencl, device_type::accelerator, device_only, 5},
  };
  for (const typed_device& kind : kinds) {
    SCOPED_TRACE(kind.what);
    device_config config = usable_device(std::string("Sim ") + kind.what, kind.backend, kind.type);
    config.aspects = kind.aspects;
    const simulated_device device(config);
    // The record read from the device yields the selector that must reopen that same device.
    const device_record record(device.device());
    ASSERT_EQ(record.type, kind.code);
    const queue_handle queue = create_queue_for(selector_of(record), host_a::record());
    ASSERT_NE(queue, nullptr) << selector_of(record);
    EXPECT_TRUE(device_of(queue) == device.device());
    EXPECT_TRUE(queue_of(queue.get())->is_in_order());
    const queue_handle extra = create_queue_for(selector_of(record) + "/anything/else", host_a::record());
    ASSERT_NE(extra, nullptr) << "fields after the fifth are ignored";
    EXPECT_TRUE(device_of(extra) == device.device());
  }
  // The host processor is named by its processor texts.
  const queue_handle host = create_queue_for(selector_of(device_record(host_device())), host_a::record());
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(device_of(host) == host_device());
}

TEST_F(CreateSyclQueueTest, SelectorsThatNameNoUsableDevice) {
  const simulated_device hip_gpu(usable_device("Sim HIP", hip));
  const simulated_device cuda_gpu(usable_device("Sim CUDA", cuda));
  const device_record hip_record(hip_gpu.device()), cuda_record(cuda_gpu.device());
  // Rules out an outdated driver as the reason the HIP selector is refused.
  ASSERT_FALSE(hip_record.driver_outdated);
  const std::string cuda_fields = std::string("/CUDA/") + cuda_record.vendor + "/Sim CUDA/" + cuda_record.property47;
  // The CUDA fields under type word 4 open a queue. Each text below changes one thing: another
  // type word, "gpu", no type, only four fields, another backend, a trailing space, the name's
  // case, a leading zero, empty fields or no text.
  ASSERT_NE(create_queue_for(type_word(4) + cuda_fields, host_a::record()), nullptr);
  const std::string refused[] = {
      selector_of(hip_record),
      type_word(3) + cuda_fields,
      "gpu" + cuda_fields,
      cuda_fields,
      type_word(4) + "/CUDA/" + cuda_record.vendor + "/Sim CUDA",
      type_word(4) + "/Native/" + cuda_record.vendor + "/Sim CUDA/" + cuda_record.property47,
      type_word(4) + "/CUDA/" + cuda_record.vendor + "/Sim CUDA/" + cuda_record.property47 + " ",
      type_word(4) + "/CUDA/" + cuda_record.vendor + "/sim CUDA/" + cuda_record.property47,
      type_word(4) + "/CUDA/" + cuda_record.vendor + "/Sim CUDA/0" + cuda_record.property47,
      "////",
      "",
  };
  for (const std::string& selector : refused)
    EXPECT_EQ(create_queue_for(selector, host_a::record()), nullptr) << selector;
  // A null selector gives null, with or without a record.
  EXPECT_EQ(CreateSyclQueue(nullptr, nullptr), nullptr);
  const Callbacks record = host_b::record();
  EXPECT_EQ(CreateSyclQueue(nullptr, &record), nullptr);
}

// Only the first device whose record matches counts, here in creation order. If it has an old
// driver the call fails although an identical current device follows, and of two identical usable
// devices the first gets the queue.
TEST_F(CreateSyclQueueTest, TheFirstMatchingDeviceDecides) {
  const hidden_host_device hidden;
  {
    device_config old_config = usable_device("Sim device");
    old_config.driver_version = "12039";
    const simulated_device old_device(old_config);
    const simulated_device current(usable_device("Sim device"));
    const std::string selector = selector_of(device_record(current.device()));
    EXPECT_EQ(create_queue_for(selector, host_a::record()), nullptr) << "the first match has an old driver";
  }
  {
    const simulated_device first(usable_device("Sim device"));
    const simulated_device second(usable_device("Sim device"));
    const queue_handle queue = create_queue_for(selector_of(device_record(second.device())), host_a::record());
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(device_of(queue) == first.device());
  }
}

// GetDevices leaves out a device it cannot examine and lists the others; each listed device that is not
// outdated must then open.
TEST_F(CreateSyclQueueTest, AnUnreadableDeviceDoesNotHideTheOthers) {
  // Hiding the host leaves only the simulated devices in the listing.
  const hidden_host_device hidden;
  device_config unreadable = usable_device("Unreadable");
  // A driver version that is not a number leaves the device unreadable, so the listing omits it.
  unreadable.driver_version = "abc";
  const simulated_device broken(unreadable);
  const simulated_device good(usable_device("Good"));
  const std::vector<device_record> listed = listed_devices();
  ASSERT_EQ(names_of(listed), strings{"Good"});
  const queue_handle queue = create_queue_for(selector_of(listed[0]), host_a::record());
  ASSERT_NE(queue, nullptr);
  EXPECT_TRUE(device_of(queue) == good.device());
}

// A given record becomes the device part's callbacks even when no queue opens. Listing devices
// afterwards reports through it, twice here, and not through host_a.
TEST_F(CreateSyclQueueTest, RecordBecomesTheDevicePartsCopyEvenWithoutAQueue) {
  EXPECT_EQ(create_queue_for("no such device", host_b::record()), nullptr);
  EXPECT_TRUE(same_slots(module_callbacks(module_id::device), host_b::record()));
  listed_devices();
  EXPECT_EQ(host_b::info.size(), 2u);
  EXPECT_TRUE(host_a::info.empty());

  // Without a record the copy stays as it was.
  const queue_handle queue(CreateSyclQueue("cpu", nullptr));
  EXPECT_NE(queue, nullptr);
  EXPECT_TRUE(same_slots(module_callbacks(module_id::device), host_b::record()));
  const Callbacks record = host_a::record();
  EXPECT_EQ(CreateSyclQueue(nullptr, &record), nullptr);
  EXPECT_TRUE(same_slots(module_callbacks(module_id::device), host_a::record()));
}

TEST_F(CreateSyclQueueTest, StandardErrorIsSilenced) {
  EXPECT_EQ(CreateSyclQueue(nullptr, nullptr), nullptr);  // the silencer keeps the stream buffer of this moment
  std::stringstream probe;
  std::streambuf* const before = std::cerr.rdbuf(probe.rdbuf());
  // After the call cerr no longer writes to probe, so the diagnostic written next never reaches
  // it.
  const queue_handle queue = create_queue_for("cpu", host_a::record());
  std::cerr << "diagnostic" << std::flush;
  EXPECT_NE(std::cerr.rdbuf(), probe.rdbuf());
  std::cerr.rdbuf(before);
  EXPECT_EQ(probe.str(), "");
}

// An error posted while two queues exist goes to host_b, the record of the latest call, when the
// first queue is destroyed. It does not go to host_a, the record given with that queue.
TEST_F(CreateSyclQueueTest, ErrorsOfEarlierQueuesReachTheLatestRecord) {
  queue_handle first = create_queue_for("cpu", host_a::record());
  const queue_handle second = create_queue_for("cpu", host_b::record());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  post_async_error(sycl_error("first queue failed"));
  first.reset();
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_EQ(host_b::error, strings{"Caught asynchronous SYCL exception: first queue failed"});
  EXPECT_TRUE(async_error_flag);
}

// The host queue's info gives type 1, backend Native and the processor brand as name. The returned
// pointer is a device_record, so it can be compared with one read from the host device.
TEST_F(DeviceInfoTest, DescribesTheQueuesDevice) {
  const queue_handle cpu = create_queue_for("cpu", host_a::record());
  ASSERT_NE(cpu, nullptr);
  DeviceRecord* info = GetDeviceInfo(cpu.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, 1);
  EXPECT_STREQ(info->backend, "Native");
  EXPECT_EQ(std::string(info->name), processor_brand());
  EXPECT_TRUE(static_cast<device_record*>(info)->same_device(device_record(host_device())));
  FreeDeviceInfo(info);

  device_config config = usable_device("Sim GPU", cuda);
  config.driver_version = "12039";
  const simulated_device old_gpu(config);
  // A queue built directly rather than through CreateSyclQueue; handle_of wraps it for
  // GetDeviceInfo.
  sycl::queue gpu_queue(old_gpu.device(), queue_async_handler{});
  DeviceRecord* gpu_info = GetDeviceInfo(handle_of(&gpu_queue));
  ASSERT_NE(gpu_info, nullptr);
  EXPECT_EQ(gpu_info->type, 4);
  EXPECT_STREQ(gpu_info->name, "Sim GPU");
  // An outdated driver still yields info, with driver_outdated set.
  EXPECT_TRUE(gpu_info->driver_outdated);
  FreeDeviceInfo(gpu_info);

  FreeDeviceInfo(nullptr);
  EXPECT_TRUE(host_a::error.empty());
}

// A null queue gives null without a report. An unreadable device gives null and two error texts: a
// prefix and the message of the failed number parse.
TEST_F(DeviceInfoTest, FailuresAreReportedAndGiveNull) {
  EXPECT_EQ(GetDeviceInfo(nullptr), nullptr);
  EXPECT_TRUE(host_a::error.empty());

  device_config config = usable_device("Sim GPU", cuda);
  config.driver_version = "abc";
  const simulated_device unreadable(config);
  sycl::queue queue(unreadable.device(), queue_async_handler{});
  EXPECT_EQ(GetDeviceInfo(handle_of(&queue)), nullptr);
  EXPECT_EQ(host_a::error, (strings{"Exception caught while getting device info: ", "invalid stoi argument"}));
}

// Destroying null is accepted. The queue's pool then gets two pinned blocks, one in use and one
// free. Resetting the handle must free both, empty the registry and deliver the error posted
// meanwhile, which had not reached host_a before.
TEST_F(DestroySyclQueueTest, ReleasesThePinnedPoolAndDeliversPendingErrors) {
  DestroySyclQueue(nullptr);
  const simulated_device gpu(usable_device("Sim GPU"));
  const std::size_t host_blocks_before = live_host_allocations();
  queue_handle queue = create_queue_for(selector_of(device_record(gpu.device())), host_a::record());
  ASSERT_NE(queue, nullptr);
  {
    // The scope drops this test's reference, so the registry holds the pool alone.
    const std::shared_ptr<HostPinnedMemoryPool> pool = pinned_pool_for(*queue_of(queue.get()));
    void* kept = pool->allocate(1000);
    pool->give_back(pool->allocate(2000));
    EXPECT_NE(kept, nullptr);
  }
  EXPECT_EQ(live_host_allocations(), host_blocks_before + 2);
  ASSERT_EQ(pinned_pool_registry.size(), 1u);
  post_async_error(sycl_error("copy failed"));
  EXPECT_TRUE(host_a::error.empty());

  queue.reset();
  EXPECT_TRUE(pinned_pool_registry.empty());
  EXPECT_EQ(live_host_allocations(), host_blocks_before);
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: copy failed"});
  EXPECT_TRUE(async_error_flag);
}

// Destroying the CUDA queue releases only its context's pool; the Level Zero context's pool stays
// registered.
TEST_F(DestroySyclQueueTest, OtherContextsKeepTheirPools) {
  const simulated_device cuda_gpu(usable_device("Sim CUDA", cuda));
  const simulated_device level_zero_gpu(usable_device("Sim L0", level_zero));
  queue_handle cuda_queue = create_queue_for(selector_of(device_record(cuda_gpu.device())), host_a::record());
  const queue_handle level_zero_queue =
      create_queue_for(selector_of(device_record(level_zero_gpu.device())), host_a::record());
  ASSERT_NE(cuda_queue, nullptr);
  ASSERT_NE(level_zero_queue, nullptr);
  pinned_pool_for(*queue_of(cuda_queue.get()));
  const auto kept = pinned_pool_for(*queue_of(level_zero_queue.get()));
  cuda_queue.reset();
  ASSERT_EQ(pinned_pool_registry.size(), 1u);
  EXPECT_EQ(pinned_pool_registry[0], kept);
  // The Level Zero queue is still alive, so its pool is released explicitly.
  release_pinned_pools(*queue_of(level_zero_queue.get()));
}

}  // namespace
