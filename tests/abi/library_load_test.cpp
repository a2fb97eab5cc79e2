// Loads the built library as a host application does and calls every export by its name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

// The host's side of the calls: the loaded library, the record it gives and, once opened, a queue on the
// processor.
class host {
 public:
  explicit host(const Callbacks& given = recording_record()) : record(given), library_(open_library()) {
    info_texts.clear();
    error_texts.clear();
  }
  ~host() {
    if (queue != nullptr) find<decltype(DestroySyclQueue)>("DestroySyclQueue")(queue);
  }
  host(const host&) = delete;
  host& operator=(const host&) = delete;

  bool loaded() const { return library_ != nullptr; }
  void open_queue() { queue = find<decltype(CreateSyclQueue)>("CreateSyclQueue")("cpu", &record); }

  template <typename Function>
  Function* find(const char* name) const {
    return reinterpret_cast<Function*>(dlsym(library_.get(), name));
  }

  const Callbacks record;
  PelorinQueue* queue = nullptr;

 private:
  library_handle library_;
};

// What a call gave the host: an algorithm's status; for the device functions, whether the host was handed
// something (records, a queue, a device record) or nothing, as a release hands over nothing.
enum class outcome : RunStatus {
  finished = RUN_FINISHED,
  failed = RUN_FAILED,
  handed_over = 100,
  nothing,
};

void PrintTo(outcome o, std::ostream* out) {
  switch (o) {
    case outcome::finished: *out << "finished"; return;
    case outcome::failed: *out << "failed"; return;
    case outcome::handed_over: *out << "handed over"; return;
    case outcome::nothing: *out << "nothing"; return;
  }
  *out << "status " << static_cast<RunStatus>(o);
}

outcome status(RunStatus s) { return static_cast<outcome>(s); }
outcome handed_over_if(bool given) { return given ? outcome::handed_over : outcome::nothing; }

// Device records as GetDevices hands them over, released by the library's FreeDevices.
struct listed_records {
  explicit listed_records(const host& h) : free(h.find<decltype(FreeDevices)>("FreeDevices")) {
    h.find<decltype(GetDevices)>("GetDevices")(&records, &count);
  }
  ~listed_records() { free(records); }
  listed_records(const listed_records&) = delete;
  listed_records& operator=(const listed_records&) = delete;

  decltype(FreeDevices)* free;
  DeviceRecord* records = nullptr;
  int32_t count = -1;
};

// Before any queue the library has no record of the host's, so the scan texts go nowhere; once a queue was
// opened with a record, they go to it. The processor is listed once, as a native CPU.
TEST(LibraryLoad, ScanTextsGoOnlyToARecordTheLibraryWasGiven) {
  host h;
  ASSERT_TRUE(h.loaded()) << dlerror();
  {
    const listed_records listed(h);
    ASSERT_NE(listed.records, nullptr);
    ASSERT_GE(listed.count, 1);
    int native_cpus = 0;
    for (int32_t i = 0; i < listed.count; ++i)
      if (listed.records[i].type == 1 && std::string(listed.records[i].backend) == "Native") ++native_cpus;
    EXPECT_EQ(native_cpus, 1);
  }
  EXPECT_TRUE(info_texts.empty());

  h.open_queue();
  ASSERT_NE(h.queue, nullptr);
  DeviceRecord* const info = h.find<decltype(GetDeviceInfo)>("GetDeviceInfo")(h.queue);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, 1);
  EXPECT_STREQ(info->backend, "Native");
  h.find<decltype(FreeDeviceInfo)>("FreeDeviceInfo")(info);

  { const listed_records again(h); }
  EXPECT_EQ(info_texts, (std::vector<std::string>{"Device scan started (AdaptiveCpp)", "Device scan finished"}));
  EXPECT_TRUE(error_texts.empty());
}

// The grids of a small terrain that every algorithm runs on: its heights and three outputs.
constexpr int side = 32;
std::vector<float> small_terrain() {
  std::vector<float> heights(side * side);
  for (int i = 0; i < side * side; ++i) heights[i] = static_cast<float>((i * 37) % 101) / 100.0f;
  return heights;
}
struct test_grids {
  std::vector<float> heights = small_terrain(), a = std::vector<float>(side * side), b = a, c = a;
};

MedianFilterParameters median_parameters() { return {side, 2, 1}; }

ParallelErosionParameters erosion_parameters() {
  return {.width = side,
          .height = side,
          .terrain_size = 100.0f,
          .height_scale = 20.0f,
          .feature_size = 20.0f,
          .iterations = 2.0f,
          .erosion_strength = 0.5f,
          .shape_strength = 0.5f,
          .shape_factor = 0.5f};
}

ThermalParameters thermal_parameters() {
  return {.width = side,
          .height = side,
          .duration = 0.01f,
          .erosion_rate = 1.0f,
          .talus_angle = 30.0f,
          .feature_size = 8.0f,
          .world_size = side,
          .world_height = 1.0f};
}

FlowParameters flow_parameters() { return {side, side, 0.5f, 1.0f, 3}; }

ColorTransportParameters color_transport_parameters() { return {side, side, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0, {}, 3}; }

DebrisParameters debris_parameters() {
  return {.resolution = side, .extent = 10.0f, .height_scale = 1.0f, .particle_count = 30, .max_size = 0.5f,
          .min_size = 0.1f, .friction = 0.3f, .deflection = 0.5f, .seed = 3};
}

DuneParameters dune_parameters() {
  return {.width = side, .height = side, .duration = 0.002f, .repose_angle = 30.0f, .horizontal_extent = 100.0f,
          .vertical_extent = 20.0f};
}

ShadeParameters shade_parameters() {
  return {.width = side, .height = side, .extent = 100.0f, .height_scale = 10.0f, .light_direction = {1, 1, 1},
          .shadow_samples = 1, .light_cone_angle = 2.0f, .intensity = 1.0f, .sun_intensity = 1.0f,
          .sky_intensity = 0.5f, .sun_color = {1, 1, 1}, .sky_color = {0.5f, 0.6f, 1}, .albedo = 0.5f,
          .direct_light = 1, .ambient_light = 1, .shadows = 1};
}

StampInstancerParameters stamp_parameters() { return {side, side, 2, 4, 2, 2, 2}; }

ThermalShaperParameters shaper_parameters() { return {side, side, 100.0f, 32.0f, 10.0f, 1.0f, 1.0f, 1.0f}; }

Cellular3DParameters cellular_parameters() {
  return {.width = side, .height = side, .frequency = 8.0f, .mask_strength = 0.1f, .extent_x = 1.0f,
          .extent_y = 1.0f, .height_range = 1.0f, .jitter_x = 1.0f, .jitter_y = 1.0f, .jitter_z = 1.0f, .seed = 3,
          .world_size = 1.0f, .z_stretch = 1.0f, .generator = 1};
}

// One export as a host calls it: with minimal valid arguments, or misused (a null or invalid argument, as the
// row says), and what each call gives.
struct export_call {
  const char* name;
  const char* misuse;
  std::function<outcome(host&, bool misused)> call;
  outcome valid, misused;
};

const std::vector<export_call>& export_calls() {
  static const std::vector<export_call> calls = {
      {"GetDevices", "no array to fill",
       [](host& h, bool misused) {
         if (!misused) {
           const listed_records listed(h);
           return handed_over_if(listed.records != nullptr && listed.count >= 1);
         }
         int32_t count = -1;
         h.find<decltype(GetDevices)>("GetDevices")(nullptr, &count);
         return handed_over_if(count != -1);
       },
       outcome::handed_over, outcome::nothing},
      {"FreeDevices", "null records",
       [](host& h, bool misused) {
         if (misused) {
           h.find<decltype(FreeDevices)>("FreeDevices")(nullptr);
         } else {
           const listed_records released(h);  // freed as it goes
         }
         return outcome::nothing;
       },
       outcome::nothing, outcome::nothing},
      {"CreateSyclQueue", "no device text and no record",
       [](host& h, bool misused) {
         PelorinQueue* const queue = h.find<decltype(CreateSyclQueue)>("CreateSyclQueue")(
             misused ? nullptr : "cpu", misused ? nullptr : &h.record);
         h.find<decltype(DestroySyclQueue)>("DestroySyclQueue")(queue);
         return handed_over_if(queue != nullptr);
       },
       outcome::handed_over, outcome::nothing},
      {"DestroySyclQueue", "null queue",
       [](host& h, bool misused) {
         h.find<decltype(DestroySyclQueue)>("DestroySyclQueue")(
             misused ? nullptr : h.find<decltype(CreateSyclQueue)>("CreateSyclQueue")("cpu", &h.record));
         return outcome::nothing;
       },
       outcome::nothing, outcome::nothing},
      {"GetDeviceInfo", "null queue",
       [](host& h, bool misused) {
         DeviceRecord* const info = h.find<decltype(GetDeviceInfo)>("GetDeviceInfo")(misused ? nullptr : h.queue);
         h.find<decltype(FreeDeviceInfo)>("FreeDeviceInfo")(info);
         return handed_over_if(info != nullptr);
       },
       outcome::handed_over, outcome::nothing},
      {"FreeDeviceInfo", "null record",
       [](host& h, bool misused) {
         h.find<decltype(FreeDeviceInfo)>("FreeDeviceInfo")(
             misused ? nullptr : h.find<decltype(GetDeviceInfo)>("GetDeviceInfo")(h.queue));
         return outcome::nothing;
       },
       outcome::nothing, outcome::nothing},
      {"MedianFilter", "null queue",
       [](host& h, bool misused) {
         test_grids g;
         const MedianFilterParameters p = median_parameters();
         return status(
             h.find<decltype(MedianFilter)>("MedianFilter")(misused ? nullptr : h.queue, g.heights.data(), &p));
       },
       outcome::finished, outcome::failed},
      {"ParallelErosionSimulation", "null heights",
       [](host& h, bool misused) {
         test_grids g;
         const ParallelErosionParameters p = erosion_parameters();
         return status(h.find<decltype(ParallelErosionSimulation)>("ParallelErosionSimulation")(
             h.queue, misused ? nullptr : g.heights.data(), nullptr, g.a.data(), g.b.data(), nullptr, g.c.data(), &p,
             &h.record));
       },
       outcome::finished, outcome::failed},
      {"ThermalShaper_Process", "null parameters",
       [](host& h, bool misused) {
         test_grids g;
         const ThermalShaperParameters p = shaper_parameters();
         return status(h.find<decltype(ThermalShaper_Process)>("ThermalShaper_Process")(
             h.queue, g.heights.data(), nullptr, misused ? nullptr : &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"ThermalSimulation", "null record",
       [](host& h, bool misused) {
         test_grids g;
         const ThermalParameters p = thermal_parameters();
         return status(h.find<decltype(ThermalSimulation)>("ThermalSimulation")(
             h.queue, g.heights.data(), g.a.data(), g.b.data(), nullptr, nullptr, &p, misused ? nullptr : &h.record));
       },
       outcome::finished, outcome::failed},
      {"ColorTransportSimulation", "null third colour",
       [](host& h, bool misused) {
         test_grids g;
         const ColorTransportParameters p = color_transport_parameters();
         return status(h.find<decltype(ColorTransportSimulation)>("ColorTransportSimulation")(
             h.queue, g.heights.data(), g.a.data(), g.b.data(), misused ? nullptr : g.c.data(), nullptr, nullptr, &p,
             &h.record));
       },
       outcome::finished, outcome::failed},
      {"FlowSimulation", "null flow map",
       [](host& h, bool misused) {
         test_grids g;
         const FlowParameters p = flow_parameters();
         return status(h.find<decltype(FlowSimulation)>("FlowSimulation")(
             h.queue, g.heights.data(), misused ? nullptr : g.a.data(), nullptr, &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"DebrisSimulation", "resolution 0",
       [](host& h, bool misused) {
         test_grids g;
         DebrisParameters p = debris_parameters();
         if (misused) p.resolution = 0;
         return status(h.find<decltype(DebrisSimulation)>("DebrisSimulation")(
             h.queue, g.heights.data(), g.a.data(), g.b.data(), g.c.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"DuneSimulation", "a grid that is not square",
       [](host& h, bool misused) {
         test_grids g;
         DuneParameters p = dune_parameters();
         if (misused) p.height = side - 1;
         return status(h.find<decltype(DuneSimulation)>("DuneSimulation")(h.queue, g.heights.data(), g.a.data(),
                                                                          g.b.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"Shade", "null shadow grid with shadows on",
       [](host& h, bool misused) {
         test_grids g;
         std::vector<float> composed(3 * side * side);
         const ShadeParameters p = shade_parameters();
         float* const channel = composed.data();
         return status(h.find<decltype(Shade)>("Shade")(h.queue, g.heights.data(), g.a.data(),
                                                        misused ? nullptr : g.b.data(), nullptr, channel,
                                                        channel + side * side, channel + 2 * side * side, nullptr,
                                                        nullptr, nullptr, &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"SunLightIntegral", "a day range of 367 days",
       [](host& h, bool misused) {
         test_grids g;
         ShadeParameters p = shade_parameters();
         p.first_day = 1, p.last_day = misused ? 367 : 365;
         p.latitude = 45.0f;
         return status(h.find<decltype(SunLightIntegral)>("SunLightIntegral")(h.queue, g.heights.data(), g.a.data(),
                                                                              &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"MeshRasterizer_RenderMesh", "a triangle index past the vertices",
       [](host& h, bool misused) {
         test_grids g;
         const float vertices[12] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0};
         const std::uint32_t triangles[4] = {0, 1, misused ? 3u : 2u, 0};
         const MeshData mesh{vertices, 3, 0, triangles, 1, 0, nullptr};
         MeshParameters p{};
         p.width = side, p.height = side, p.height_ratio = 1.0f, p.zoom = 1.0f;
         return status(h.find<decltype(MeshRasterizer_RenderMesh)>("MeshRasterizer_RenderMesh")(
             h.queue, &mesh, g.heights.data(), g.a.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"Cellular3D_Render", "null id grid",
       [](host& h, bool misused) {
         test_grids g;
         Cellular3DParameters p = cellular_parameters();
         return status(h.find<decltype(Cellular3D_Render)>("Cellular3D_Render")(
             h.queue, g.heights.data(), nullptr, misused ? nullptr : g.a.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"StampInstancer_Populate", "a stamp outside the atlas",
       [](host& h, bool misused) {
         test_grids g;
         const StampInstancerParameters p = stamp_parameters();
         const float atlas[8] = {1, 2, 3, 4, 0, 0.5f, 0.5f, 0};
         StampInstance instances[2] = {{3.5f, 4.5f, 0, 0}, {10.0f, 20.0f, misused ? 2 : 1, 0}};
         return status(h.find<decltype(StampInstancer_Populate)>("StampInstancer_Populate")(
             h.queue, g.heights.data(), g.a.data(), atlas, instances, &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"MeshRasterizer_ComputeTangentSpaceNormals", "no height ratio",
       [](host& h, bool misused) {
         test_grids g;
         std::vector<float> positions(2 * side * side);
         const float vertices[12] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
         const std::uint32_t triangles[4] = {0, 1, 2, 0};
         const MeshData mesh{vertices, 3, 0, triangles, 1, 0, nullptr};
         MeshParameters p{};
         p.width = side, p.height = side, p.height_ratio = misused ? 0.0f : 0.5f;
         return status(h.find<decltype(MeshRasterizer_ComputeTangentSpaceNormals)>(
             "MeshRasterizer_ComputeTangentSpaceNormals")(h.queue, &mesh, g.heights.data(), g.a.data(), g.b.data(),
                                                          g.c.data(), positions.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"MeshRasterizer_RenderMeshWithTriplanarDisplacement", "normals missing for the vertices",
       [](host& h, bool misused) {
         test_grids g;
         const float vertices[12] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
         const float normals[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
         const std::uint32_t triangles[4] = {0, 1, 2, 0};
         const MeshData mesh{vertices, 3, 0, triangles, 1, 0, misused ? nullptr : normals};
         MeshParameters p{};
         p.width = side, p.height = side, p.height_ratio = 0.5f, p.displacement_scale = 0.1f;
         return status(h.find<decltype(MeshRasterizer_RenderMeshWithTriplanarDisplacement)>(
             "MeshRasterizer_RenderMeshWithTriplanarDisplacement")(h.queue, &mesh, g.heights.data(), g.a.data(),
                                                                   g.b.data(), g.c.data(), &p, &h.record));
       },
       outcome::finished, outcome::failed},
      {"MeshRasterizer_RenderPointCloud", "a positive point count without points",
       [](host& h, bool misused) {
         test_grids g;
         const float points[12] = {1.5f, 1.5f, 0, 6.5f, 1.5f, 1, 1.5f, 6.5f, 2, 6.5f, 6.5f, 3};
         std::vector<float> ids(side * side);
         MeshParameters p{};
         p.width = side, p.height = side, p.point_count = 4;
         return status(h.find<decltype(MeshRasterizer_RenderPointCloud)>("MeshRasterizer_RenderPointCloud")(
             h.queue, misused ? nullptr : points, g.heights.data(), ids.data(), g.a.data(), g.b.data(), g.c.data(),
             &p, &h.record));
       },
       outcome::finished, outcome::failed},
  };
  return calls;
}

// Every export is found by its name; with valid arguments it does its work without an error text, and misused
// it refuses cleanly.
TEST(LibraryLoad, EveryExportRunsThroughItsName) {
  host h;
  ASSERT_TRUE(h.loaded()) << dlerror();
  h.open_queue();
  ASSERT_NE(h.queue, nullptr);
  for (const export_call& c : export_calls()) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(h.find<void>(c.name), nullptr) << "not exported";
    error_texts.clear();
    EXPECT_EQ(c.call(h, false), c.valid);
    EXPECT_TRUE(error_texts.empty()) << error_texts.front();
    EXPECT_EQ(c.call(h, true), c.misused) << c.misuse;
  }
}

// A null slot is a slot that does nothing: a host that zero-fills its record, or leaves one slot empty, gets the
// same outcomes as with a full record, valid or misused.
TEST(LibraryLoad, NullCallbackSlotsDoNothing) {
  const std::pair<const char*, void (*)(Callbacks&)> emptied_slots[] = {
      {"every slot", [](Callbacks& r) { r = Callbacks{}; }},
      {"progress", [](Callbacks& r) { r.progress = nullptr; }},
      {"cancel_requested", [](Callbacks& r) { r.cancel_requested = nullptr; }},
      {"info", [](Callbacks& r) { r.info = nullptr; }},
      {"reserved3", [](Callbacks& r) { r.reserved3 = nullptr; }},
      {"error", [](Callbacks& r) { r.error = nullptr; }},
      {"memory_budget_begin", [](Callbacks& r) { r.memory_budget_begin = nullptr; }},
      {"memory_budget_end", [](Callbacks& r) { r.memory_budget_end = nullptr; }},
      {"reserved7", [](Callbacks& r) { r.reserved7 = nullptr; }},
  };
  for (const auto& [slot, empty] : emptied_slots) {
    SCOPED_TRACE(std::string(slot) + " null");
    Callbacks record = recording_record();
    empty(record);
    host h(record);
    ASSERT_TRUE(h.loaded()) << dlerror();
    h.open_queue();
    ASSERT_NE(h.queue, nullptr);
    for (const export_call& c : export_calls()) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(h, false), c.valid);
      EXPECT_EQ(c.call(h, true), c.misused) << c.misuse;
    }
  }
}

// The table above calls every function the C header declares.
TEST(LibraryLoad, TheCallsCoverEveryExportOfTheHeader) {
  std::ifstream file(PELORIN_HEADER_PATH);
  ASSERT_TRUE(file) << PELORIN_HEADER_PATH;
  std::stringstream text;
  text << file.rdbuf();
  const std::string header = text.str();
  const std::regex declaration(R"(\nPELORIN_API[^(]*\b(\w+)\()");
  std::set<std::string> declared, called;
  for (auto m = std::sregex_iterator(header.begin(), header.end(), declaration); m != std::sregex_iterator(); ++m)
    declared.insert((*m)[1]);
  for (const export_call& c : export_calls()) called.insert(c.name);
  EXPECT_GE(declared.size(), 10u);
  EXPECT_EQ(called, declared);
}

}  // namespace
