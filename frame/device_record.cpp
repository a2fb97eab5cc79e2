/*
 * Builds device records whose five texts each live in their own malloc'd copy. The device
 * constructor gathers runtime texts, substitutes processor details for the host device and
 * classifies the device. Copying duplicates every text, and assignment is copy-and-swap.
 * make_counted_records places copies after a 64-bit count in one block for the host, and
 * free_counted_records finds that count again from the first record's address.
 */
#include "device_record.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "device_names.hpp"
#include "portability.hpp"
#include "processor_info.hpp"
#include "runtime_adapter.hpp"

namespace {

// The oldest drivers the library supports, as the runtime reports their versions.
constexpr std::int32_t oldest_cuda_driver = 12040;
constexpr std::int32_t oldest_hip_driver = 60033231;

constexpr std::uint32_t native_backend_hash = string_hash("Native");
static_assert(native_backend_hash == 0xf8d70bf0);

// A null text stays null; a failed copy throws std::bad_alloc, so callers unwind instead of
// keeping a half-filled record.
char* duplicate(const char* text) {
  if (text == nullptr) return nullptr;
  char* copy = _strdup(text);
  if (copy == nullptr) throw std::bad_alloc();
  return copy;
}

bool has_outdated_driver(const sycl::device& device) {
  switch (runtime::backend(device)) {
    case runtime::cuda:
      // A driver version that is not numeric makes stoi_like throw out of the device_record
      // constructor.
      return stoi_like(runtime::driver_version(device)) < oldest_cuda_driver;
    case runtime::hip:
      return stoi_like(runtime::driver_version(device)) < oldest_hip_driver;
    default:
      return false;
  }
}

std::int32_t type_code(const sycl::device& device, const std::string& backend, const std::string& runtime_name) {
  // A CPU whose backend text hashes like "Native" gets native_cpu_type; any other CPU gets
  // other_cpu_type.
  if (device.is_cpu()) return string_hash(backend) == native_backend_hash ? native_cpu_type : other_cpu_type;
  if (device.is_gpu()) {
    // A GPU counts as integrated when it shares host memory or its name contains "Graphics";
    // otherwise it counts as discrete.
    const bool integrated = runtime::has_aspect(device, runtime::host_unified_memory_aspect) ||
                            runtime_name.find("Graphics") != std::string::npos;
    return integrated ? integrated_gpu_type : discrete_gpu_type;
  }
  return other_device_type;
}

}  // namespace

std::int32_t stoi_like(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
    throw std::invalid_argument("invalid stoi argument");
  // Accumulated negatively, so that the most negative value fits too.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  bool out_of_range = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Each digit is subtracted, so value holds the negated magnitude. "-2147483648" ends exactly
    // at the lowest value and is returned as it is, while "2147483648" gets through the loop but
    // fails the check below.
    value = value * 10 - (text[i] - '0');
    if (value < lowest) {
      out_of_range = true;
      value = lowest - 1;  // keep accumulating digits without overflowing
    }
  }
  if (out_of_range || (!negative && -value > highest)) throw std::out_of_range("stoi argument out of range");
  return static_cast<std::int32_t>(negative ? value : -value);
}

device_record::device_record(const sycl::device& device) : DeviceRecord{} {
  const bool outdated = has_outdated_driver(device);
  const std::string vendor_text = device.get_info<sycl::info::device::vendor>();
  const std::string runtime_name = device.get_info<sycl::info::device::name>();
  const std::string vendor_number =
      std::to_string(static_cast<std::uint32_t>(runtime::property(device, runtime::vendor_id_property)));
  const std::string shown_name = runtime_name == "AdaptiveCpp OpenMP host device" ? processor_brand() : runtime_name;
  const std::string shown_vendor = vendor_text == "the AdaptiveCpp project" ? processor_vendor() : vendor_text;
  const std::string backend_text = backend_name(device);
  // The five-text constructor does the duplication; the driver flag is set afterwards because that
  // constructor leaves it false.
  device_record built(type_code(device, backend_text, runtime_name), backend_text.c_str(), shown_vendor.c_str(),
                      shown_name.c_str(), vendor_number.c_str());
  built.driver_outdated = outdated;
  swap(built);
}

device_record::device_record(std::int32_t type_value, const char* backend_text, const char* vendor_text,
                             const char* name_text, const char* property47_text)
    : DeviceRecord{} {
  // Built in a temporary first: if a duplication fails, the destructor of the temporary frees the others.
  device_record built;
  // The reserved text gets its own heap copy as well, so the destructor frees all five texts
  // alike.
  built.reserved_text = duplicate("");
  built.backend = duplicate(backend_text);
  built.vendor = duplicate(vendor_text);
  built.name = duplicate(name_text);
  built.property47 = duplicate(property47_text);
  built.type = type_value;
  swap(built);
}

device_record::device_record(const device_record& other) : DeviceRecord{} { *this = other; }

device_record& device_record::operator=(const device_record& other) {
  if (this == &other) return *this;
  // If a duplication throws, this record stays unchanged; after the swap, copy's destructor frees
  // the old texts.
  device_record copy;
  copy.reserved_text = duplicate(other.reserved_text);
  copy.backend = duplicate(other.backend);
  copy.vendor = duplicate(other.vendor);
  copy.name = duplicate(other.name);
  copy.property47 = duplicate(other.property47);
  copy.type = other.type;
  copy.reserved_flag = other.reserved_flag;
  copy.driver_outdated = other.driver_outdated;
  swap(copy);
  return *this;
}

void device_record::swap(device_record& other) noexcept {
  std::swap(static_cast<DeviceRecord&>(*this), static_cast<DeviceRecord&>(other));
}

device_record::~device_record() {
  // std::free ignores null, so a default or partly built record is destroyed without checks.
  for (char* text : {reserved_text, backend, vendor, name, property47}) std::free(text);
}

bool device_record::same_device(const device_record& other) const {
  const auto same_text = [](const char* a, const char* b) {
    // Equal pointers, both null included, match; one null and one non-null never do.
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
  };
  return same_text(reserved_text, other.reserved_text) && same_text(backend, other.backend) &&
         same_text(vendor, other.vendor) && same_text(name, other.name) && same_text(property47, other.property47) &&
         reserved_flag == other.reserved_flag && type == other.type;
}

DeviceRecord* make_counted_records(const std::vector<device_record>& records) {
  const std::size_t count = records.size();
  // For 3 records this is 8 + 3 × 56 = 176 bytes. Zero records still allocate the count and return
  // a non-null address just past it.
  void* block = std::malloc(sizeof(std::uint64_t) + count * sizeof(device_record));
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::uint64_t*>(block) = count;
  auto* first = reinterpret_cast<device_record*>(static_cast<std::uint64_t*>(block) + 1);
  std::size_t built = 0;
  try {
    // Copies are built in place. On a throw, those already built are destroyed in reverse order,
    // the block is freed and the exception is rethrown.
    for (; built < count; ++built) new (first + built) device_record(records[built]);
  } catch (...) {
    while (built > 0) first[--built].~device_record();
    std::free(block);
    throw;
  }
  return first;
}

void free_counted_records(DeviceRecord* first) {
  if (first == nullptr) return;
  auto* records = static_cast<device_record*>(first);
  // The count sits in the 64-bit word just before the first record, so this holds only for
  // addresses returned by make_counted_records.
  std::uint64_t* block = reinterpret_cast<std::uint64_t*>(first) - 1;
  for (std::uint64_t i = *block; i > 0; --i) records[i - 1].~device_record();
  std::free(block);
}
