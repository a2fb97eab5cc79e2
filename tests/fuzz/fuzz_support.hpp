// What every fuzz target shares: reading the fuzzer's bytes as the arguments of one call (sizes, records,
// grids, pointers, devices), a host whose callbacks record what they receive, and the checks of what the library
// promises every host. A failed check prints what failed and aborts, which libFuzzer reports as a crash.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

#include "host_kit/export_table.hpp"
#include "host_kit/exports/export_invoker.hpp"
#include "pelorin_terrain.h"

namespace fuzz {

[[noreturn]] void fail(const std::string& what);
inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

// Bounds of ranges: every finite value, and the least positive one.
inline constexpr float most_finite = std::numeric_limits<float>::max();
inline constexpr float least_positive = std::numeric_limits<float>::denorm_min();

// The range of one float field of a record in which its export's outputs must be finite.
template <typename Record>
struct field_range {
  const char* name;
  float Record::*field;
  float typical;  // a value a host would pass, around which the decoding explores
  float lowest, highest;
};

// Whether every field lies within its range (NaN lies within none).
template <typename Record, std::size_t N>
bool within(const Record& record, const field_range<Record> (&ranges)[N]) {
  for (const field_range<Record>& range : ranges)
    if (!(record.*range.field >= range.lowest && record.*range.field <= range.highest)) return false;
  return true;
}

// A float in full, for messages.
std::string number_text(float value);

// The fields, as "name value" pairs, for the message of a failed check.
template <typename Record, std::size_t N>
std::string describe(const Record& record, const field_range<Record> (&ranges)[N]) {
  std::string text;
  for (const field_range<Record>& range : ranges)
    text += std::string(" ") + range.name + " " + number_text(record.*range.field);
  return text;
}

// Width and height of a call's grids, and the cells the caller's grids have: width x height when both are
// usable, else a few cells that the export must refuse to touch.
struct grid_shape {
  std::int32_t width = 0, height = 0;
  std::size_t cells = 0;
  bool usable = false;
};

inline constexpr std::int32_t max_extent = 48;  // keeps runs short
inline constexpr std::size_t refused_grid_cells = 4;

// A caller's float grid, or a null pointer, with the contents it had before the call.
class guarded_grid {
 public:
  guarded_grid() = default;  // absent
  explicit guarded_grid(std::vector<float> cells) : cells_(std::move(cells)), before_(cells_), present_(true) {}

  float* data() { return present_ ? cells_.data() : nullptr; }
  const float* data() const { return present_ ? cells_.data() : nullptr; }
  const float* before() const { return present_ ? before_.data() : nullptr; }  // the cells before the call
  bool present() const { return present_; }
  bool unchanged() const;  // bit for bit
  // Whether every cell that the call changed (bit for bit) holds.
  template <typename Predicate>
  bool changed_cells_all(const Predicate& holds) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
      if (std::bit_cast<std::uint32_t>(cells_[i]) != std::bit_cast<std::uint32_t>(before_[i]) && !holds(cells_[i]))
        return false;
    return true;
  }
  bool finite() const;                             // an absent grid counts as finite
  bool within(float lowest, float highest) const;  // every cell before the call
  std::string extremes() const;                    // the least and the largest cell before the call

 private:
  std::vector<float> cells_, before_;
  bool present_ = false;
};

// The fuzzer's bytes, read front to back; past the end every read gives zeros.
class input {
 public:
  input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte();
  std::uint32_t word();
  // True with about the given chance in 256.
  bool chance(unsigned in_256) { return byte() < in_256; }
  template <typename T>
  T pick(std::initializer_list<T> values) {
    return values.begin()[byte() % values.size()];
  }
  void raw(void* to, std::size_t bytes);
  // After how many queries the host asks to cancel: mostly never.
  std::uint32_t cancel_after() { return pick<std::uint32_t>({0, 0, 0, 1, 2, 3, 5, 10}); }
  // Whether the host passes an argument: not with the given chance in 256.
  bool given(unsigned null_in_256) { return !chance(null_in_256); }
  // A text of up to max_length bytes, none of them NUL: a zero byte reads as '/', which specifications need most.
  std::string text(std::size_t max_length);

  // A float around typical: scaled, at a range's edge or just beyond, a hostile value (NaN, infinities, negative
  // zero, subnormals, huge values) or raw bits.
  float number(float typical, float lowest, float highest);
  // A record of raw bytes, or with every ranged field around its typical value and the others 0.
  template <typename Record, std::size_t N>
  Record fields(const field_range<Record> (&ranges)[N]) {
    Record record{};
    if (chance(32)) {
      raw(&record, sizeof record);
    } else {
      for (const field_range<Record>& range : ranges)
        record.*range.field = number(range.typical, range.lowest, range.highest);
    }
    return record;
  }
  // Such a record with the width and height of the shape.
  template <typename Record, std::size_t N>
  Record record(const field_range<Record> (&ranges)[N], const grid_shape& shape) {
    Record record = fields(ranges);
    record.width = shape.width;
    record.height = shape.height;
    return record;
  }
  // Sizes: mostly 1 to 48, sometimes 0 or negative, and, when the export must refuse them (too_large_refused),
  // so large that no device holds them.
  grid_shape shape(bool square, bool too_large_refused);
  // A grid of the given shape (the cells of shape, width x height when usable): smooth hills, a plane, a
  // constant or bytes, mostly between 0 and 1 and sometimes scaled far beyond, or raw values; with hostile values
  // scattered over it.
  std::vector<float> grid(const grid_shape& shape);
  // Such a grid, or a null pointer with the given chance in 256.
  guarded_grid grid_or_null(const grid_shape& shape, unsigned null_in_256);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A caller's mesh: up to most - 1 vertices, whose coordinate k (x, y, z or the unused fourth, k = i mod 4) reads
// as coordinate(in, k), and up to most - 1 triangles, their indices mostly below the vertex count and now and then any
// word; the record's reserved words raw, and now and then an array missing.
struct fuzzed_mesh {
  std::vector<float> vertices;
  std::vector<std::uint32_t> triangles;
  MeshData record;
};
template <typename Coordinate>
fuzzed_mesh read_mesh(input& in, std::uint32_t most, const Coordinate& coordinate) {
  const std::uint32_t vertex_count = in.byte() % most, triangle_count = in.byte() % most;
  fuzzed_mesh m{std::vector<float>(4 * std::size_t{vertex_count}),
                std::vector<std::uint32_t>(4 * std::size_t{triangle_count}),
                {}};
  for (std::size_t i = 0; i < m.vertices.size(); ++i) m.vertices[i] = coordinate(in, i % 4);
  for (std::size_t i = 0; i < m.triangles.size(); ++i)
    m.triangles[i] = in.chance(4) ? in.word() : (vertex_count == 0 ? 0 : in.byte() % vertex_count);
  m.record = {m.vertices.data(), vertex_count, in.word(), m.triangles.data(), triangle_count, in.word(), nullptr};
  if (in.chance(8)) m.record.vertices = nullptr;
  if (in.chance(8)) m.record.triangles = nullptr;
  return m;
}

// The host: its callbacks record what they receive. reset_host() starts a call.
struct host_log {
  std::vector<double> progress;
  std::vector<std::string> run_errors;     // through the run's record
  std::vector<std::string> device_errors;  // through the record of the latest CreateSyclQueue
  std::vector<std::string> info;
  std::vector<std::pair<char, std::size_t>> notices;  // 'b' begin, 'e' end, with their values
  std::uint32_t cancel_after = 0;  // the cancel query answers true from this call on (0: always false)
  std::uint32_t cancel_queries = 0;
  bool cancel_answered_true = false;
  bool forbidden_slot_called = false;  // a reserved slot, or one the device part never calls
};
host_log& host();
void reset_host(std::uint32_t cancel_after);
// The record a host passes to an export, and the one it gave CreateSyclQueue for the device part's texts.
Callbacks run_record();
Callbacks device_record();

// The host processor's queue, opened once; opening it gives the device part device_record().
PelorinQueue* cpu_queue();
// A queue as CreateSyclQueue makes it, on any device; release it with DestroySyclQueue.
PelorinQueue* open_queue(const sycl::device& device);

// The queue of a call: null, the host processor's, or a simulated GPU whose memory and failing launch the input
// chooses.
class fuzz_queue {
 public:
  explicit fuzz_queue(input& in);
  ~fuzz_queue();
  PelorinQueue* handle() const { return handle_; }
  bool small_device() const { return gpu_ != nullptr; }  // holds no grid of 2^31 cells

 private:
  std::unique_ptr<hostsycl::testing::simulated_device> gpu_;
  PelorinQueue* handle_ = nullptr;
};

enum class grid_form { rectangular, square };

// The start of a call to an algorithm export with a callbacks record, decoded in this order: after how many
// queries the host cancels (the host is reset with it), the queue, and the grids' shape, of 2^31 cells or more
// only where the export must refuse it (on every device, or only on the small simulated ones).
struct call_setup {
  call_setup(const std::uint8_t* data, std::size_t size, bool large_grids_refused_everywhere,
             grid_form form = grid_form::rectangular);

  input in;
  std::uint32_t cancel_after;
  fuzz_queue queue;
  grid_shape shape;
};

// Caps the long walks of a drainage record (width x walk_length_factor + 2 steps) near 256 steps: longer walks only
// take longer, and a walk that stalls may take a sixth of its length in steps.
inline void cap_walk_length(std::int32_t width, float& walk_length_factor) {
  constexpr float longest_walk = 256.0f;
  if (width >= 1 && walk_length_factor > longest_walk / static_cast<float>(width))
    walk_length_factor = longest_walk / static_cast<float>(width);
}

// Simulated devices that the input describes (up to three, of any backend, type, texts, properties and aspects;
// their names start with their index, so no two are named alike), registered while the object lives, and
// perhaps the host device hidden.
class fuzzed_devices {
 public:
  explicit fuzzed_devices(input& in);
  const std::vector<std::unique_ptr<hostsycl::testing::simulated_device>>& simulated() const { return simulated_; }
  bool host_hidden() const { return hidden_host_ != nullptr; }

 private:
  std::vector<std::unique_ptr<hostsycl::testing::simulated_device>> simulated_;
  std::unique_ptr<hostsycl::testing::hidden_host_device> hidden_host_;
};

// Checks what every device record promises: its texts, type code and flags.
void check_device_record(const DeviceRecord& record);

// Calls the export, linked in, through its row of the host kit's export table, as every host around the library
// calls it: the pointer arguments in the header's order, the record and the callbacks record, any of them null.
// Fails when the row's invoker is not the one of the function's type: the name and the function would not agree.
RunStatus call_export_row(const char* name, export_invoker invoker_of_function, void* function, PelorinQueue* queue,
                          std::initializer_list<const void*> arguments, const void* record, const Callbacks* callbacks);
template <typename Function>
RunStatus call_export(const char* name, Function* function, PelorinQueue* queue,
                      std::initializer_list<const void*> arguments, const void* record, const Callbacks* callbacks) {
  return call_export_row(name, invoke_export<Function>, reinterpret_cast<void*>(function), queue, arguments, record,
                         callbacks);
}

// The promises of an algorithm export about one call, given what the host passed.
struct call_terms {
  bool record_given = true;          // a callbacks record was passed
  bool must_refuse = false;          // status 3 before the run starts (a missing argument, a size below 1)
  bool text_optional = false;        // the export may refuse this call without a text, as documented
  bool reports_cancellation = true;  // status 1 after the host cancelled
};
// Checks the status, the texts, the notices, the progress and the reserved slots; returns whether the run
// started (its memory notice was sent).
bool check_call(RunStatus status, const call_terms& terms);

// Checks what an export promises about the caller's grids: read-only grids never change, the grids it writes
// change only once its run started, and grids of sizes they cannot have never run.
void check_grids(RunStatus status, bool started, const grid_shape& shape,
                 std::initializer_list<const guarded_grid*> written,
                 std::initializer_list<const guarded_grid*> read_only);

// The checks of the mesh renders that draw over the caller's heights: the record is kept, except that a started
// supersampled run may leave its size doubled (once the run got far enough, so always when it finished); and a
// finished run without supersampling only raised heights.
void check_mesh_record(RunStatus status, bool started, const MeshParameters& after, const MeshParameters& given);
void check_heights_only_rose(RunStatus status, const MeshParameters& given, const guarded_grid& heights,
                             const grid_shape& shape);

// Fails when a run that finished (or was cancelled) from inputs within the documented ranges wrote a grid that is
// not finite; inputs() describes them for the message.
template <typename Describe>
void check_finite(RunStatus status, bool inputs_within, std::initializer_list<const guarded_grid*> written,
                  const Describe& inputs) {
  if ((status != RUN_FINISHED && status != RUN_CANCELLED) || !inputs_within) return;
  for (const guarded_grid* grid : written)
    if (!grid->finite()) fail("non-finite outputs from inputs within the documented ranges:" + inputs());
}

}  // namespace fuzz
