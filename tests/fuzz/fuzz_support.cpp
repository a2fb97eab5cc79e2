/*
 * Shared machinery of the fuzz targets: an input reader that turns the fuzzer's bytes into
 * numbers, texts, grid shapes, grids and choices, reading zeros once the bytes run out; guarded
 * grids that keep a copy of their first cells so that checks can tell what a run wrote; one log
 * per process that the callback records fill; queue setup over the processor or a simulated GPU;
 * and checks that abort on a broken rule. A target builds a call_setup, which resets the log and
 * then draws the cancel count, the queue and the shape from the input in that order. It then calls
 * an export through its table row and judges the result with check_call and check_grids. Because
 * the log is reset for each input, the checks read only the current call's messages.
 */
#include "fuzz_support.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frame/async_errors.hpp"
#include "frame/queues.hpp"
#include "host_kit/export_table.hpp"

namespace fuzz {

namespace {

// Where a launch runs follows from what the runtime has learnt of its kernel's cost. Learnt on simulated clocks,
// that is the same on every run of an input, so an input covers the same code each time: seeded runs choose the
// same inputs, and a finding replays as it was found.
const hostsycl::testing::simulated_work_clock same_launches_every_run;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float largest = std::numeric_limits<float>::max();
constexpr float smallest_subnormal = std::numeric_limits<float>::denorm_min();
constexpr float smallest_normal = std::numeric_limits<float>::min();

// These are the float edge cases: NaN, both infinities, both zeros, subnormals, the smallest
// normal and the largest magnitudes.
float hostile_value(input& in) {
  return in.pick({nan, infinity, -infinity, -0.0f, 0.0f, smallest_subnormal, -smallest_subnormal, smallest_normal,
                  largest, -largest, 1e30f, -1e30f, 1e-30f, 1.2e38f});
}

}  // namespace

// Aborting makes libFuzzer treat the input as a crash and save it.
void fail(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// Nine significant digits are enough for any float to read back exactly from the text.
std::string number_text(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Past the end every read gives 0, so a short input still yields whole records, each choice made
// as if by a zero byte.
std::uint8_t input::byte() { return at_ < size_ ? data_[at_++] : 0; }

// The bytes are put together least significant first: the bytes 01 02 03 04 give 0x04030201.
std::uint32_t input::word() {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
  return value;
}

// The bytes are filled one at a time through byte(), so a field that runs past the end of the
// input ends in zeros.
void input::raw(void* to, std::size_t bytes) {
  auto* out = static_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < bytes; ++i) out[i] = byte();
}

// The length is a byte modulo max_length + 1, so it lies within 0..max_length; zero bytes become
// '/', so the C string length is the full length.
std::string input::text(std::size_t max_length) {
  std::string result(byte() % (max_length + 1), '\0');
  for (char& c : result) {
    const std::uint8_t b = byte();
    c = b == 0 ? '/' : static_cast<char>(b);
  }
  return result;
}

// Of the 16 values of the first byte, 6 give typical, 2 a scaled typical, 1 a range edge or the
// float just past one, 2 a hostile value, 1 any bit pattern, and 4 typical times byte/128; for
// example, 12 followed by 64 gives typical x 0.5.
float input::number(float typical, float lowest, float highest) {
  switch (byte() % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return typical;
    case 6:
    case 7:
      return typical * pick({0.0f, 0.5f, 2.0f, -1.0f, 0.1f, 10.0f, 1000.0f, 1e-3f});
    case 8:
      return pick({lowest, highest, std::nextafter(lowest, -infinity), std::nextafter(highest, infinity)});
    case 9:
    case 10:
      return hostile_value(*this);
    case 11:
      return std::bit_cast<float>(word());
    default:
      return typical * (static_cast<float>(byte()) / 128.0f);  // [0, 2) times typical
  }
}

// Each side starts within 1..max_extent. One byte in 16 then zeroes a side, 1 makes a side
// negative, and 2 sets huge sizes, but only when too_large_refused holds.
grid_shape input::shape(bool square, bool too_large_refused) {
  grid_shape s;
  const auto extent = [&] { return 1 + static_cast<std::int32_t>(byte() % max_extent); };
  s.width = extent();
  s.height = square ? s.width : extent();
  switch (byte() % 16) {
    case 0:
      (byte() & 1 ? s.width : s.height) = 0;
      break;
    case 1: {
      std::int32_t& side = byte() & 1 ? s.width : s.height;
      side = pick({-1, -max_extent, std::numeric_limits<std::int32_t>::min()});
      break;
    }
    case 2:
      if (too_large_refused) {
        // At least 2^31 cells, and sizes whose products in 64 bits do not wrap round.
        constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
        // Each pair gives at least 2^31 cells: 46341 x 46341 = 2147488281, which is just past
        // 2147483648.
        const std::pair<std::int32_t, std::int32_t> sizes = pick<std::pair<std::int32_t, std::int32_t>>(
            {{65536, 65536}, {46341, 46341}, {most, 2}, {2, most}, {most, most}});
        s.width = sizes.first;
        s.height = square ? sizes.first : sizes.second;
      }
      break;
    default:
      break;
  }
  // A side set to 0 or below sets both sides of a square.
  if (square) s.width = s.height = std::min(s.width, s.height);
  // An unusable shape gets refused_grid_cells cells instead of width times height, which for the
  // huge sizes could not be held in memory.
  s.usable = s.width >= 1 && s.width <= max_extent && s.height >= 1 && s.height <= max_extent;
  s.cells = s.usable ? static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) : refused_grid_cells;
  return s;
}

std::vector<float> input::grid(const grid_shape& shape) {
  std::vector<float> cells(shape.cells);
  // A width of 2 gives unusable shapes a row length for the patterns below.
  const std::int32_t width = shape.usable ? shape.width : 2;
  // Three of the seven scales are 1, so most grids keep the plain pattern size.
  const float scale = pick({1.0f, 1.0f, 1.0f, 1e-3f, 1e3f, 1e20f, -1.0f});
  const float fx = static_cast<float>(byte()) / 256.0f, fy = static_cast<float>(byte()) / 256.0f;
  const std::uint8_t kind = byte() % 5;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const float x = static_cast<float>(i % static_cast<std::size_t>(width));
    const float y = static_cast<float>(i / static_cast<std::size_t>(width));
    switch (kind) {
      case 0:
        cells[i] = scale * (0.5f + 0.25f * std::sin(fx * x) + 0.25f * std::cos(fy * y));
        break;
      case 1:
        cells[i] = scale * 0.02f * (fx * x + fy * y);
        break;
      case 2:
        cells[i] = scale * fx;
        break;
      case 3:
        cells[i] = scale * static_cast<float>(byte()) / 255.0f;
        break;
      default:
        cells[i] = std::bit_cast<float>(word());
        break;
    }
  }
  // Hostile values are then put at cells chosen by words modulo the cell count; a position may be
  // hit more than once.
  const unsigned scattered = chance(128) ? 0 : byte() % 8;
  for (unsigned k = 0; k < scattered; ++k) {
    const std::size_t at = word() % cells.size();
    cells[at] = hostile_value(*this);
  }
  return cells;
}

// An absent grid draws none of a grid's bytes, so later draws read the bytes a grid would have
// used.
guarded_grid input::grid_or_null(const grid_shape& shape, unsigned null_in_256) {
  return given(null_in_256) ? guarded_grid(grid(shape)) : guarded_grid();
}

// The comparison is by bytes, so a NaN left as it was counts as unchanged and a 0 turned into -0
// counts as a change; an absent grid is always unchanged.
bool guarded_grid::unchanged() const {
  return !present_ || std::memcmp(cells_.data(), before_.data(), cells_.size() * sizeof(float)) == 0;
}

bool guarded_grid::finite() const {
  for (const float value : cells_)
    if (!std::isfinite(value)) return false;
  return true;
}

// This tests the cells as given, before the run, to decide whether the inputs lay within
// documented bounds; any NaN makes it false, and an absent grid gives true.
bool guarded_grid::within(float lowest, float highest) const {
  for (const float value : before_)
    if (!(value >= lowest && value <= highest)) return false;
  return true;
}

std::string guarded_grid::extremes() const {
  if (before_.empty()) return "absent";
  const auto [least, largest] = std::minmax_element(before_.begin(), before_.end());
  return number_text(*least) + " to " + number_text(*largest);
}

// This is a function-local static shared by every callback, since the callback lambdas capture
// nothing.
host_log& host() {
  static host_log log;
  return log;
}

// With cancel_after 0 the cancel query never answers yes.
void reset_host(std::uint32_t cancel_after) {
  host() = host_log{};
  host().cancel_after = cancel_after;
}

namespace {

// The flag is checked after the call returns, in check_call or by the device targets.
void must_not_be_called() { host().forbidden_slot_called = true; }

// The null check comes before the text is copied into a std::string.
const char* checked_text(const char* text) {
  check(text != nullptr, "a null text reached the host");
  return text;
}

}  // namespace

Callbacks run_record() {
  return {
      [](double percent) { host().progress.push_back(percent); },
      [] {
        host_log& log = host();
        ++log.cancel_queries;
        // With cancel_after 3, the first two queries answer no, and the third and each later one
        // answer yes.
        const bool answer = log.cancel_after != 0 && log.cancel_queries >= log.cancel_after;
        // The flag records that the host asked to cancel at some point; check_call needs it before
        // it accepts status 1.
        log.cancel_answered_true |= answer;
        return answer;
      },
      [](const char* text) { host().info.emplace_back(checked_text(text)); },
      [] { must_not_be_called(); },
      [](const char* text) { host().run_errors.emplace_back(checked_text(text)); },
      [](size_t bytes) { host().notices.emplace_back('b', bytes); },
      [](size_t bytes) { host().notices.emplace_back('e', bytes); },
      [] {
        must_not_be_called();
        return false;
      },
  };
}

Callbacks device_record() {
  Callbacks record = run_record();
  // Device errors go to their own list, so the checks can tell them apart from run errors.
  record.error = [](const char* text) { host().device_errors.emplace_back(checked_text(text)); };
  // The device part sends no notices and asks nothing.
  record.memory_budget_begin = [](size_t) { must_not_be_called(); };
  record.memory_budget_end = [](size_t) { must_not_be_called(); };
  record.cancel_requested = [] {
    must_not_be_called();
    return false;
  };
  return record;
}

// The queue is opened once on first use and never destroyed; an input that cannot open it aborts.
PelorinQueue* cpu_queue() {
  static PelorinQueue* const queue = [] {
    const Callbacks record = device_record();
    PelorinQueue* opened = CreateSyclQueue("cpu", &record);
    check(opened != nullptr, "no queue on the host processor");
    return opened;
  }();
  return queue;
}

// The queue is in order and has the async handler; whoever opens it destroys it with
// DestroySyclQueue.
PelorinQueue* open_queue(const sycl::device& device) {
  return handle_of(new sycl::queue(device, queue_async_handler{}, sycl::property::queue::in_order{}));
}

fuzz_queue::fuzz_queue(input& in) {
  PelorinQueue* const cpu = cpu_queue();
  // Of the 8 values of one byte, 0 leaves no queue, 1 opens a simulated GPU whose memory ranges
  // from none to 1 GiB, and the rest use the shared processor queue.
  switch (in.byte() % 8) {
    case 0:
      return;
    case 1: {
      hostsycl::testing::device_config config;
      config.name = "Fuzz GPU";
      config.driver_version = "12040";
      config.properties = {{41, 0x40000000}, {47, 0x10de}};
      config.memory_capacity =
          in.pick<std::size_t>({0, std::size_t{1} << 20, std::size_t{300} << 20, std::size_t{1} << 30});
      gpu_ = std::make_unique<hostsycl::testing::simulated_device>(config);
      // Now and then a launch numbered 1..32 throws a runtime exception, to exercise failure
      // handling during a run.
      if (in.chance(64))
        gpu_->fail_launch(1 + in.byte() % 32, std::make_exception_ptr(sycl::exception(
                                                  sycl::make_error_code(sycl::errc::runtime), "injected failure")));
      handle_ = open_queue(gpu_->device());
      return;
    }
    default:
      handle_ = cpu;
      return;
  }
}

fuzz_queue::~fuzz_queue() {
  // Only a queue made for its own GPU is destroyed; the processor queue stays open for later
  // inputs.
  if (gpu_ != nullptr) DestroySyclQueue(handle_);
}

fuzzed_devices::fuzzed_devices(input& in) {
  cpu_queue();
  // Up to 3 simulated devices are made, with fuzzed backend, type, texts, properties and aspects.
  const unsigned count = in.byte() % 4;
  for (unsigned i = 0; i < count; ++i) {
    hostsycl::testing::device_config config;
    config.backend_id = in.pick({0, 1, 2, 3, 4, 9});
    config.type =
        in.pick({sycl::info::device_type::gpu, sycl::info::device_type::cpu, sycl::info::device_type::accelerator});
    config.name = std::to_string(i) + (in.chance(64) ? "Graphics" : "");
    config.name += in.text(24);
    config.vendor = in.text(12);
    config.driver_version =
        in.chance(64) ? in.text(12) : in.pick<std::string>({"12040", "12039", "60033231", "1.0", "2147483648"});
    config.architecture = in.chance(64) ? in.text(8) : in.pick<std::string>({"sm_86", "sm_50", "sm_60"});
    config.properties = {{41, in.pick<std::uint64_t>({std::uint64_t{1} << 30, 0, std::uint64_t{1} << 40})},
                         {47, in.word()}};
    const std::uint8_t aspect_bits = in.byte();
    const int numbered_aspects[] = {2, 9, 10};
    config.aspects.clear();
    // Each of the low three bits of one byte grants one of three aspects.
    for (int bit = 0; bit < 3; ++bit)
      if (aspect_bits >> bit & 1) config.aspects.insert(numbered_aspects[bit]);
    simulated_.push_back(std::make_unique<hostsycl::testing::simulated_device>(config));
  }
  if (in.chance(32)) hidden_host_ = std::make_unique<hostsycl::testing::hidden_host_device>();
}

void check_device_record(const DeviceRecord& record) {
  // Beyond these texts, the type must lie within 1..5, the backend must be one of six names, the
  // number must be all decimal digits, and the flag must be clear.
  check(record.reserved_text != nullptr && record.reserved_text[0] == '\0', "a reserved text that is not empty");
  check(record.type >= 1 && record.type <= 5, "a type code outside 1..5");
  check(record.backend != nullptr && record.vendor != nullptr && record.name != nullptr && record.property47 != nullptr,
        "a record without one of its texts");
  const std::string backend = record.backend;
  check(backend == "CUDA" || backend == "HIP" || backend == "Level Zero" || backend == "OpenCL" ||
            backend == "Native" || backend == "Unknown",
        "a backend name outside the documented ones");
  const std::string number = record.property47;
  check(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos,
        "a vendor number that is not decimal digits");
  check(!record.reserved_flag, "the reserved flag is set");
}

RunStatus call_export_row(const char* name, export_invoker invoker_of_function, void* function, PelorinQueue* queue,
                          std::initializer_list<const void*> arguments, const void* record,
                          const Callbacks* callbacks) {
  const export_row& row = export_row_named(name);
  // The table row must use the same invoker as the target's function type, because the function is
  // passed as an untyped pointer.
  if (row.invoke != invoker_of_function)
    fail(std::string(name) + "'s row calls a function of another type than the one the target passes");
  call_pointers call{queue, {}, const_cast<void*>(record), callbacks};
  for (const void* argument : arguments) call.arguments.push_back(const_cast<void*>(argument));
  return row.invoke(function, call);
}

bool check_call(RunStatus status, const call_terms& terms) {
  const host_log& log = host();
  // The result is whether memory notices were sent, which the targets read as the run having
  // started.
  check(status >= RUN_FINISHED && status <= RUN_FAILED, "status outside 0..3");
  check(!log.forbidden_slot_called, "a reserved slot, or a slot the device part never calls, was called");
  for (const double percent : log.progress) check(percent >= 0.0 && percent <= 100.0, "progress outside 0..100");
  const bool opened = !log.notices.empty();
  // The notices are either absent or exactly one begin and then one end carrying the same byte
  // count.
  check(!opened || (log.notices.size() == 2 && log.notices[0].first == 'b' && log.notices[1].first == 'e' &&
                    log.notices[0].second == log.notices[1].second),
        "the memory notices are not one begin and then one end with the same value");
  if (status == RUN_CANCELLED)
    check(terms.reports_cancellation && log.cancel_answered_true, "status 1 although the host never cancelled");
  // A refused call must fail before it sends any notice.
  if (terms.must_refuse) check(status == RUN_FAILED && !opened, "an unusable call was not refused before its run");
  // A failed call with a record must leave an error text, unless the terms make the text optional.
  if (status == RUN_FAILED && terms.record_given && !terms.text_optional)
    check(!log.run_errors.empty() || !log.device_errors.empty(), "status 3 without an error text");
  return opened;
}

void check_grids(RunStatus status, bool started, const grid_shape& shape,
                 std::initializer_list<const guarded_grid*> written,
                 std::initializer_list<const guarded_grid*> read_only) {
  // Read-only grids must never change; written grids may change only once a run has started.
  for (const guarded_grid* grid : read_only) check(grid->unchanged(), "a read-only grid was written");
  if (!started)
    for (const guarded_grid* grid : written)
      check(grid->unchanged(), "a grid was written although the run never started");
  // A shape that cannot be used must end in running out of memory or failing.
  if (!shape.usable)
    check(status == RUN_OUT_OF_DEVICE_MEMORY || status == RUN_FAILED, "a grid of a size it cannot have ran");
}

namespace {

std::uint32_t start_host(input& in) {
  const std::uint32_t cancel_after = in.cancel_after();
  reset_host(cancel_after);
  return cancel_after;
}

}  // namespace

// Members are set in declaration order, as the targets' bindings show, so the input gives the
// cancel count, then the queue, then the shape; huge grids are refused everywhere or on small
// devices.
call_setup::call_setup(const std::uint8_t* data, std::size_t size, bool large_grids_refused_everywhere, grid_form form)
    : in(data, size),
      cancel_after(start_host(in)),
      queue(in),
      shape(in.shape(form == grid_form::square, large_grids_refused_everywhere || queue.small_device())) {}

void check_mesh_record(RunStatus status, bool started, const MeshParameters& after, const MeshParameters& given) {
  const bool kept = std::memcmp(&after, &given, sizeof after) == 0;
  // Without a start or without supersampling the record stays byte for byte the same; otherwise a
  // 64 x 32 record must become 128 x 64, or stay the same in a run that did not finish.
  if (!started || given.supersample == 0) {
    check(kept, "the record changed");
    return;
  }
  MeshParameters doubled = given;
  doubled.width *= 2, doubled.height *= 2;
  const bool was_doubled = std::memcmp(&after, &doubled, sizeof after) == 0;
  check(was_doubled || (kept && status != RUN_FINISHED), "the record changed beyond the doubled size");
}

void check_heights_only_rose(RunStatus status, const MeshParameters& given, const guarded_grid& heights,
                             const grid_shape& shape) {
  if (status != RUN_FINISHED || given.supersample != 0) return;
  const float* before = heights.before();
  const float* after = heights.data();
  // Each height keeps its bits or rises; a NaN that was not there before fails, since it compares
  // greater than nothing.
  for (std::size_t i = 0; i < shape.cells; ++i)
    check(std::memcmp(&before[i], &after[i], sizeof(float)) == 0 || after[i] > before[i], "a height that did not rise");
}

}  // namespace fuzz
