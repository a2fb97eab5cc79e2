// Loads the built library as a host application does and calls every export by its name: the device functions
// here, the computing exports as the host kit's table calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_kit/export_table.hpp"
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
    case outcome::finished:
      *out << "finished";
      return;
    case outcome::failed:
      *out << "failed";
      return;
    case outcome::handed_over:
      *out << "handed over";
      return;
    case outcome::nothing:
      *out << "nothing";
      return;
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

// The side of the terrains the computing exports run on: the smallest the dune field takes, and small enough that
// every export's usable call runs in moments.
constexpr std::size_t side = 32;

// One export as a host calls it: with valid arguments, or misused (a null or invalid argument, as the row says),
// and what each call gives.
struct checked_call {
  const char* name;
  const char* misuse;
  std::function<outcome(host&, bool misused)> call;
  outcome valid, misused;
};

// The device functions, which run no algorithm, each called valid and misused.
const std::vector<checked_call>& device_calls() {
  static const std::vector<checked_call> calls = {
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
  };
  return calls;
}

// The device calls above, then every computing export of the host kit's table: its usable call, which
// finishes, and its misused call, which fails.
std::vector<checked_call> every_call() {
  std::vector<checked_call> calls = device_calls();
  for (const export_row& row : export_table()) {
    if (row.kind != export_kind::computing) continue;
    calls.push_back({row.name, row.misuse,
                     [&row](host& h, bool misused) {
                       export_call call = row.usable_call(side, side);
                       if (misused) row.misuse_call(call);
                       return status(row.invoke(h.find<void>(row.name), call.pointers(h.queue, &h.record)));
                     },
                     outcome::finished, outcome::failed});
  }
  return calls;
}

// Every export is found by its name; with valid arguments it does its work without an error text, and misused
// it refuses cleanly.
TEST(LibraryLoad, EveryExportRunsThroughItsName) {
  host h;
  ASSERT_TRUE(h.loaded()) << dlerror();
  h.open_queue();
  ASSERT_NE(h.queue, nullptr);
  for (const checked_call& c : every_call()) {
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
    for (const checked_call& c : every_call()) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(h, false), c.valid);
      EXPECT_EQ(c.call(h, true), c.misused) << c.misuse;
    }
  }
}

// The functions the C header declares, with the type each returns.
std::map<std::string, std::string> header_declarations() {
  std::ifstream file(PELORIN_HEADER_PATH);
  std::stringstream text;
  text << file.rdbuf();
  const std::string header = text.str();
  const std::regex declaration(R"(\nPELORIN_API\s+(\w+)\s*\*?\s*(\w+)\()");
  std::map<std::string, std::string> declared;
  for (auto m = std::sregex_iterator(header.begin(), header.end(), declaration); m != std::sregex_iterator(); ++m)
    declared[(*m)[2]] = (*m)[1];
  return declared;
}

std::string source_text(const std::string& path) {
  std::ifstream file(std::string(PELORIN_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The kit's table names every function the C header declares and no other, once each; its computing exports are
// those that return a RunStatus. The calls above run them all.
TEST(LibraryLoad, TheCallsCoverEveryExportOfTheHeader) {
  ASSERT_TRUE(std::ifstream(PELORIN_HEADER_PATH)) << PELORIN_HEADER_PATH;
  const std::map<std::string, std::string> declared = header_declarations();
  EXPECT_GE(declared.size(), 10u);
  std::set<std::string> listed, called;
  for (const export_row& row : export_table()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(listed.insert(row.name).second) << "listed twice";
    const auto found = declared.find(row.name);
    if (found == declared.end()) {
      ADD_FAILURE() << "not declared in the header";
      continue;
    }
    EXPECT_EQ(row.kind == export_kind::computing, found->second == "RunStatus") << "returns " << found->second;
  }
  for (const auto& [name, returned] : declared) EXPECT_TRUE(listed.contains(name)) << name << " is not in the table";
  for (const checked_call& c : every_call()) called.insert(c.name);
  EXPECT_EQ(called, listed);
}

// Every row names files that exist: the export's source, which defines it, its fuzz target and, for a computing
// export, a usable call, a misuse and the benchmarks of its whole run.
TEST(LibraryLoad, EveryRowNamesItsSourceFuzzTargetAndBenchmarks) {
  for (const export_row& row : export_table()) {
    SCOPED_TRACE(row.name);
    EXPECT_NE(source_text(row.source).find(std::string(row.name) + "("), std::string::npos) << row.source;
    ASSERT_NE(row.fuzz_target, nullptr);
    EXPECT_NE(source_text(std::string("tests/fuzz/") + row.fuzz_target + ".cpp").find("LLVMFuzzerTestOneInput"),
              std::string::npos)
        << row.fuzz_target;
    EXPECT_TRUE(std::filesystem::is_directory(std::string(PELORIN_SOURCE_DIR) + "/" + row.module)) << row.module;
    if (row.kind != export_kind::computing) continue;
    EXPECT_TRUE(row.usable_call && row.misuse && row.misuse_call && row.invoke);
    EXPECT_FALSE(row.benchmarks.empty());
    for (const export_benchmark& b : row.benchmarks) {
      const std::string function(b.name, std::string_view(b.name).find('/'));
      EXPECT_NE(source_text(std::string("bench/") + b.program + ".cpp").find("BENCHMARK(" + function + ")"),
                std::string::npos)
          << b.program << " has no " << function;
    }
  }
}

// The other way round: every fuzz target in tests/fuzz (each <target>_fuzz.cpp, which the build makes a target)
// is a row's.
TEST(LibraryLoad, EveryFuzzTargetBelongsToARow) {
  std::set<std::string> named;
  for (const export_row& row : export_table()) named.insert(row.fuzz_target);
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PELORIN_SOURCE_DIR) + "/tests/fuzz")) {
    const std::filesystem::path& file = entry.path();
    if (file.extension() != ".cpp" || !file.stem().string().ends_with("_fuzz")) continue;
    EXPECT_TRUE(named.contains(file.stem().string())) << file.filename() << " belongs to no row";
  }
}

// The device functions this test calls are the table's.
TEST(LibraryLoad, TheDeviceCallsAreTheTablesDeviceFunctions) {
  std::set<std::string> listed, called;
  for (const export_row& row : export_table())
    if (row.kind == export_kind::device) listed.insert(row.name);
  for (const checked_call& c : device_calls()) called.insert(c.name);
  EXPECT_EQ(called, listed);
}

}  // namespace
