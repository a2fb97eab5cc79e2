// Loads the built library as a host application does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pelorin_terrain.h"

namespace {

struct library_closer {
  void operator()(void* handle) const { dlclose(handle); }
};
using library_handle = std::unique_ptr<void, library_closer>;

library_handle open_library() { return library_handle(dlopen(PELORIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)); }

TEST(LibraryLoad, OpensWithEveryReferenceResolved) {
  const library_handle library = open_library();
  ASSERT_NE(library, nullptr) << dlerror();
}

// What the library sends to the host's record; the slots are plain C functions.
std::vector<std::string> info_texts, error_texts;
Callbacks recording_record() {
  return {[](double) {},
          [] { return false; },
          [](const char* text) { info_texts.emplace_back(text); },
          [] {},
          [](const char* text) { error_texts.emplace_back(text); },
          [](size_t) {},
          [](size_t) {},
          [] { return false; }};
}

template <typename Function>
Function* find_export(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

TEST(LibraryLoad, DeviceFunctionsWorkThroughTheirNames) {
  const library_handle library = open_library();
  ASSERT_NE(library, nullptr) << dlerror();
  auto* const get_devices = find_export<decltype(GetDevices)>(library.get(), "GetDevices");
  auto* const free_devices = find_export<decltype(FreeDevices)>(library.get(), "FreeDevices");
  auto* const create_queue = find_export<decltype(CreateSyclQueue)>(library.get(), "CreateSyclQueue");
  auto* const destroy_queue = find_export<decltype(DestroySyclQueue)>(library.get(), "DestroySyclQueue");
  auto* const get_device_info = find_export<decltype(GetDeviceInfo)>(library.get(), "GetDeviceInfo");
  auto* const free_device_info = find_export<decltype(FreeDeviceInfo)>(library.get(), "FreeDeviceInfo");
  ASSERT_TRUE(get_devices && free_devices && create_queue && destroy_queue && get_device_info && free_device_info);
  info_texts.clear();
  error_texts.clear();

  // Before any queue the library has no record of the host's: the scan texts go nowhere.
  DeviceRecord* records = nullptr;
  int32_t count = 0;
  get_devices(&records, &count);
  ASSERT_NE(records, nullptr);
  ASSERT_GE(count, 1);
  int native_cpus = 0;
  for (int32_t i = 0; i < count; ++i)
    if (records[i].type == 1 && std::string(records[i].backend) == "Native") ++native_cpus;
  EXPECT_EQ(native_cpus, 1);
  free_devices(records);
  EXPECT_TRUE(info_texts.empty());

  const Callbacks record = recording_record();
  PelorinQueue* const queue = create_queue("cpu", &record);
  ASSERT_NE(queue, nullptr);
  DeviceRecord* info = get_device_info(queue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, 1);
  EXPECT_STREQ(info->backend, "Native");
  free_device_info(info);

  get_devices(&records, &count);
  free_devices(records);
  EXPECT_EQ(info_texts, (std::vector<std::string>{"Device scan started (AdaptiveCpp)", "Device scan finished"}));
  EXPECT_TRUE(error_texts.empty());
  destroy_queue(queue);
}

// Every algorithm export is found by its name and runs on a small grid.
TEST(LibraryLoad, AlgorithmExportsRunThroughTheirNames) {
  const library_handle library = open_library();
  ASSERT_NE(library, nullptr) << dlerror();
  auto* const create_queue = find_export<decltype(CreateSyclQueue)>(library.get(), "CreateSyclQueue");
  auto* const destroy_queue = find_export<decltype(DestroySyclQueue)>(library.get(), "DestroySyclQueue");
  auto* const median_filter = find_export<decltype(MedianFilter)>(library.get(), "MedianFilter");
  auto* const particle_erosion =
      find_export<decltype(ParallelErosionSimulation)>(library.get(), "ParallelErosionSimulation");
  auto* const thermal = find_export<decltype(ThermalSimulation)>(library.get(), "ThermalSimulation");
  auto* const shaper = find_export<decltype(ThermalShaper_Process)>(library.get(), "ThermalShaper_Process");
  ASSERT_TRUE(create_queue && destroy_queue && median_filter && particle_erosion && thermal && shaper);

  const Callbacks record = recording_record();
  PelorinQueue* const queue = create_queue("cpu", &record);
  ASSERT_NE(queue, nullptr);
  constexpr int side = 32;
  std::vector<float> heights(side * side), a(heights.size()), b(heights.size()), c(heights.size());
  for (int i = 0; i < side * side; ++i) heights[i] = static_cast<float>((i * 37) % 101) / 100.0f;

  const MedianFilterParameters median{side, 2, 1};
  EXPECT_EQ(median_filter(queue, heights.data(), &median), RUN_FINISHED);

  ParallelErosionParameters erosion{};
  erosion.width = erosion.height = side;
  erosion.terrain_size = 100.0f;
  erosion.height_scale = 20.0f;
  erosion.feature_size = 20.0f;
  erosion.iterations = 2.0f;
  erosion.erosion_strength = 0.5f;
  erosion.shape_strength = 0.5f;
  erosion.shape_factor = 0.5f;
  EXPECT_EQ(particle_erosion(queue, heights.data(), nullptr, a.data(), b.data(), nullptr, c.data(), &erosion, &record),
            RUN_FINISHED);

  ThermalParameters thermal_run{};
  thermal_run.width = thermal_run.height = side;
  thermal_run.duration = 0.01f;
  thermal_run.erosion_rate = 1.0f;
  thermal_run.talus_angle = 30.0f;
  thermal_run.feature_size = 8.0f;
  thermal_run.world_size = side;
  thermal_run.world_height = 1.0f;
  EXPECT_EQ(thermal(queue, heights.data(), a.data(), b.data(), nullptr, nullptr, &thermal_run, &record), RUN_FINISHED);

  const ThermalShaperParameters shaping{side, side, 100.0f, 32.0f, 10.0f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(shaper(queue, heights.data(), nullptr, &shaping, &record), RUN_FINISHED);
  EXPECT_TRUE(error_texts.empty()) << error_texts.front();
  destroy_queue(queue);
}

}  // namespace
