/*
 * Tests GetDevices and FreeDevices, the host-facing device listing. GetDevices writes a counted
 * array of DeviceRecord with the element count stored in the eight bytes before the first record,
 * and FreeDevices releases that array and accepts null. Devices are listed in runtime order once
 * they pass filters on memory size, device allocations, architecture, backend and driver text. A
 * device with a current driver also runs a self-test kernel. A rejection carries over to a later
 * device with the same name and vendor number, so each card is judged once. Tests that construct
 * hidden_host_device see only the simulated devices they build.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/processor_info.hpp"
#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::pending_async_errors;
using sycl::info::device_type;
using strings = std::vector<std::string>;

using GetDevicesTest = frame_fixture;

TEST_F(GetDevicesTest, NoDeviceGivesAnEmptyArrayTheHostCanFree) {
  const hidden_host_device hidden;
  DeviceRecord* records = nullptr;
  // count starts at -1 so the test can tell that GetDevices wrote 0 rather than leaving the value
  // alone.
  std::int32_t count = -1;
  GetDevices(&records, &count);
  EXPECT_EQ(count, 0);
  ASSERT_NE(records, nullptr);
  std::uint64_t stored;
  // The count is read with memcpy from the bytes just before the first record, as a host would
  // read the header. An empty listing still gets a header and a non-null pointer.
  std::memcpy(&stored, reinterpret_cast<unsigned char*>(records) - sizeof stored, sizeof stored);
  EXPECT_EQ(stored, 0u);
  FreeDevices(records);
  // FreeDevices on null is expected to return quietly, so a host can free without checking first.
  FreeDevices(nullptr);
}

TEST_F(GetDevicesTest, MissingOutputsAreIgnored) {
  DeviceRecord* untouched = nullptr;
  std::int32_t count = -1;
  // With either output pointer missing, GetDevices writes nothing to the other one and logs no
  // scan, as the empty info list shows.
  GetDevices(nullptr, &count);
  GetDevices(&untouched, nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_TRUE(host_a::info.empty());
}

TEST_F(GetDevicesTest, HostProcessorIsANativeCpu) {
  const std::vector<device_record> listed = listed_devices();
  ASSERT_EQ(listed.size(), 1u);
  // Type 1 is the code that DeviceRecordTest expects for a CPU on the native backend.
  EXPECT_EQ(listed[0].type, 1);
  EXPECT_STREQ(listed[0].backend, "Native");
  EXPECT_EQ(std::string(listed[0].name), processor_brand());
  EXPECT_EQ(std::string(listed[0].vendor), processor_vendor());
  EXPECT_FALSE(listed[0].driver_outdated);
}

struct filter_case {
  const char* what;
  std::function<void(device_config&)> change;
  bool listed;
};

TEST_F(GetDevicesTest, EachDeviceMustPassTheFilters) {
  // Each case starts from usable_device and changes one thing. 0x40000000 bytes, which is 1 GiB,
  // is the smallest accepted memory size, and 0x3FFFFFFF is one byte less. An sm_ architecture is
  // accepted from 60 up. Architecture texts are judged on the default backend only, so gfx90a and
  // sm_52 pass on OpenCL and Level Zero. HIP is rejected even with a driver text that
  // DriverThresholdsPerBackend counts as current.
  const filter_case cases[] = {
      {"usable", [](device_config&) {}, true},
      {"exactly 1 GiB", [](device_config& c) { c.properties[global_memory_size_property] = 0x40000000; }, true},
      {"just under 1 GiB", [](device_config& c) { c.properties[global_memory_size_property] = 0x3FFFFFFF; }, false},
      {"memory size not reported", [](device_config& c) { c.properties.erase(global_memory_size_property); }, false},
      {"no device allocations",
       [](device_config& c) {
         // Host unified memory and host allocations alone are not enough: without the
         // device-allocation aspect the device is dropped.
         c.aspects = {host_unified_memory_aspect, usm_host_allocations_aspect};
       },
       false},
      {"sm_52", [](device_config& c) { c.architecture = "sm_52"; }, false},
      {"sm_59", [](device_config& c) { c.architecture = "sm_59"; }, false},
      {"sm_60", [](device_config& c) { c.architecture = "sm_60"; }, true},
      {"gfx90a on CUDA", [](device_config& c) { c.architecture = "gfx90a"; }, false},
      {"sm_ without a number", [](device_config& c) { c.architecture = "sm_"; }, false},
      {"gfx90a on OpenCL", [](device_config& c) { c.backend_id = opencl, c.architecture = "gfx90a"; }, true},
      {"no architecture on Level Zero", [](device_config& c) { c.backend_id = level_zero, c.architecture = ""; }, true},
      {"sm_52 on Level Zero", [](device_config& c) { c.backend_id = level_zero, c.architecture = "sm_52"; }, true},
      {"HIP", [](device_config& c) { c.backend_id = hip, c.driver_version = "60033231"; }, false},
      {"CPU on OpenCL", [](device_config& c) { c.backend_id = opencl, c.type = device_type::cpu; }, true},
      {"accelerator", [](device_config& c) { c.backend_id = opencl, c.type = device_type::accelerator; }, true},
      {"driver text without digits", [](device_config& c) { c.driver_version = "abc"; }, false},
      {"outdated driver", [](device_config& c) { c.driver_version = "12039"; }, true},
      {"outdated driver, too little memory",
       [](device_config& c) { c.driver_version = "12039", c.properties[global_memory_size_property] = 0x3FFFFFFF; },
       false},
  };
  // Hiding the host device leaves the one simulated device of each iteration as the only
  // candidate, so the listing holds 1 or 0 records.
  const hidden_host_device hidden;
  for (const filter_case& c : cases) {
    SCOPED_TRACE(c.what);
    device_config config = usable_device("Sim device");
    c.change(config);
    // The simulated device lives only for this iteration, so cases never see each other's devices.
    const simulated_device device(config);
    EXPECT_EQ(listed_devices().size(), c.listed ? 1u : 0u);
  }
}

// listed holds the vendor texts expected in the listing, in order. with_vendor gives the two
// devices different vendor texts so they can be told apart, while their name and vendor number
// stay equal.
struct twin_case {
  const char* what;
  std::function<void(device_config&)> change_first, change_second;
  strings listed;  // vendors: "first", "second"
};

// Two devices of one name and vendor number are one card: a rejection of the first stands for the second, but
// nothing else the first goes through does.
TEST_F(GetDevicesTest, OnlyARejectionCarriesOverToTheSameCard) {
  const auto keep = [](device_config&) {};
  const auto too_small = [](device_config& c) { c.properties[global_memory_size_property] = 0x3FFFFFFF; };
  // Some rejections do not carry over: HIP, an sm_ architecture without a number, and an
  // unreadable driver text each still let the second device be listed. Vendor numbers are compared
  // on their low 32 bits only. The second device's number differs from the default only above bit
  // 31, so the two still count as one card.
  const twin_case cases[] = {
      {"both usable", keep, keep, {"first", "second"}},
      {"first too small", too_small, keep, {}},
      {"first without device allocations",
       [](device_config& c) { c.aspects = {usm_host_allocations_aspect}; },
       keep,
       {}},
      {"first on sm_52", [](device_config& c) { c.architecture = "sm_52"; }, keep, {}},
      {"first on gfx90a", [](device_config& c) { c.architecture = "gfx90a"; }, keep, {}},
      {"first too small on OpenCL",
       [](device_config& c) { c.backend_id = opencl, c.properties[global_memory_size_property] = 1; },
       keep,
       {}},
      {"first on HIP, too small",
       [](device_config& c) { c.backend_id = hip, c.properties[global_memory_size_property] = 1; },
       keep,
       {"second"}},
      {"first on sm_",
       [](device_config& c) { c.architecture = "sm_"; },
       [](device_config& c) { c.architecture = "sm_60"; },
       {"second"}},
      {"first with an unreadable driver", [](device_config& c) { c.driver_version = "abc"; }, keep, {"second"}},
      {"first outdated", [](device_config& c) { c.driver_version = "12039"; }, keep, {"first", "second"}},
      {"first too small, other vendor number",
       too_small,
       [](device_config& c) { c.properties[vendor_id_property] = 0x1002; },
       {"second"}},
      {"first too small, vendor numbers equal in their low 32 bits",
       too_small,
       [](device_config& c) { c.properties[vendor_id_property] = 0x1'0000'10de; },
       {}},
      {"first too small, other name", too_small, [](device_config& c) { c.name = "Sim device 2"; }, {"second"}},
  };
  const hidden_host_device hidden;
  for (const twin_case& c : cases) {
    SCOPED_TRACE(c.what);
    device_config first = with_vendor(usable_device("Sim device"), "first");
    device_config second = with_vendor(usable_device("Sim device"), "second");
    c.change_first(first);
    c.change_second(second);
    // First is created before second, so it comes first in runtime order and is judged before
    // second.
    const simulated_device first_device(first);
    const simulated_device second_device(second);
    EXPECT_EQ(vendors_of(listed_devices()), c.listed);
  }
}

// A SYCL error in the self-test launch rejects the card at once. The twin, which has the same name
// and vendor number, is never launched. The launch error is consumed by the scan and does not
// reach host_a.
TEST_F(GetDevicesTest, FailedSelfTestRejectsTheCardWithoutRetrying) {
  const hidden_host_device hidden;
  simulated_device failing(with_vendor(usable_device("Sim device"), "first"));
  const simulated_device twin(with_vendor(usable_device("Sim device"), "second"));
  const simulated_device other(usable_device("Other device"));
  // fail_launch(1, ...) makes this device's first kernel launch fail with the given error.
  failing.fail_launch(1, sycl_error("device lost"));
  // The kernel does not run, so the sum stays 0: a wrong result, not an exception.
  EXPECT_EQ(names_of(listed_devices()), strings{"Other device"});
  EXPECT_EQ(failing.counters().kernel_launches, 1u);
  EXPECT_EQ(twin.counters().kernel_launches, 0u) << "the same card was tested again";
  EXPECT_EQ(other.counters().kernel_launches, 1u);
  EXPECT_EQ(pending_async_errors(), 0u);
  EXPECT_TRUE(host_a::error.empty()) << "the self-test's errors are its own";
}

// An error other than a SYCL error gets one retry. A failure followed by a success lists the
// device after two launches, while two failures reject it and leave its twin untested.
TEST_F(GetDevicesTest, SelfTestFailingWithAnotherErrorIsTriedOnceMore) {
  const hidden_host_device hidden;
  const auto lost = std::make_exception_ptr(std::runtime_error("lost"));
  {
    simulated_device device(usable_device("Sim device"));
    device.fail_launch(1, lost);
    EXPECT_EQ(names_of(listed_devices()), strings{"Sim device"});
    EXPECT_EQ(device.counters().kernel_launches, 2u);
  }
  {
    simulated_device device(usable_device("Sim device"));
    const simulated_device twin(usable_device("Sim device"));
    device.fail_launch(1, lost);
    device.fail_launch(2, lost);
    EXPECT_TRUE(listed_devices().empty()) << "two failed attempts reject the card";
    EXPECT_EQ(device.counters().kernel_launches, 2u);
    EXPECT_EQ(twin.counters().kernel_launches, 0u);
  }
  EXPECT_EQ(pending_async_errors(), 0u);
  EXPECT_TRUE(host_a::error.empty());
}

// An outdated driver skips the self-test, so the planned failure never happens and the device is
// listed with driver_outdated set. Its twin with a current driver is still tested, because only
// rejections carry over.
TEST_F(GetDevicesTest, OutdatedDriverIsListedUntested) {
  const hidden_host_device hidden;
  device_config old_config = with_vendor(usable_device("Sim device"), "first");
  old_config.driver_version = "12039";
  simulated_device old_device(old_config);
  const simulated_device current(with_vendor(usable_device("Sim device"), "second"));
  old_device.fail_launch(1, sycl_error("would fail the self-test"));
  const std::vector<device_record> listed = listed_devices();
  EXPECT_EQ(vendors_of(listed), (strings{"first", "second"}));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].driver_outdated);
  EXPECT_FALSE(listed[1].driver_outdated);
  EXPECT_EQ(old_device.counters().kernel_launches, 0u);
  EXPECT_EQ(current.counters().kernel_launches, 1u) << "the same card with a current driver is tested on its own";
}

TEST_F(GetDevicesTest, RecordsFollowTheRuntimeOrder) {
  const simulated_device a(usable_device("A", cuda));
  const simulated_device b(usable_device("B", opencl));
  const simulated_device c(usable_device("C", cuda));
  const simulated_device d(usable_device("D", level_zero, device_type::cpu));
  const simulated_device e(usable_device("E", opencl));
  strings expected;
  // The host device is not hidden here, so the runtime's own list holds six devices for five
  // simulated ones, and its order is the expected order.
  for (const sycl::device& device : sycl::device::get_devices()) expected.emplace_back(device_record(device).name);
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(names_of(listed_devices()), expected);
}

TEST_F(GetDevicesTest, ScanTextsGoToTheDevicePartsRecordOnly) {
  // The flow part's record is replaced to show that scan texts do not follow it. They go only to
  // host_a, two info texts bracket the scan, and no progress text is sent.
  module_callbacks(module_id::flow) = host_b::record();
  const std::vector<device_record> listed = listed_devices();
  EXPECT_EQ(host_a::info, (strings{"Device scan started (AdaptiveCpp)", "Device scan finished"}));
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_TRUE(host_a::progress.empty());
  EXPECT_TRUE(host_b::info.empty());
}

}  // namespace
