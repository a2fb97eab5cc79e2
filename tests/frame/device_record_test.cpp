/*
 * Tests device_record, the C++ side of DeviceRecord. The tests cover how a record is built from a
 * sycl::device (type code, backend name, vendor and name texts, vendor number text and driver
 * check), how copies own their strings, how same_device compares records, and the counted-array
 * helpers. They also fix the exact results and error texts of string_hash and stoi_like. Records
 * are built from simulated devices whose usable_device configuration is changed per case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/processor_info.hpp"
#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using sycl::info::device_type;

using DeviceRecordTest = frame_fixture;

// A backend number the runtime does not know.
constexpr int unknown_backend = 7;

// The hash written out as its closed form: 5385 * 33^n + sum of c_i * 33^(n-1-i), modulo 2^32.
std::uint32_t hash_by_powers(const std::string& text) {
  const auto power = [](std::size_t exponent) {
    std::uint64_t p = 1;
    // Each step reduces the value modulo 2^32, so p stays below 2^32 and p * 33 never overflows 64
    // bits.
    for (std::size_t i = 0; i < exponent; ++i) p = p * 33 % (std::uint64_t{1} << 32);
    return p;
  };
  // 5385 times a value below 2^32 is below 2^45. Later sums may wrap modulo 2^64, which does no
  // harm because only the low 32 bits are kept.
  std::uint64_t h = 5385 * power(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Through signed char a byte such as 0xE9 becomes -23. Converting it to uint64 wraps, and
    // after the final cut to 32 bits that has the same effect as subtracting 23 times the power.
    const std::int64_t byte = static_cast<signed char>(text[i]);
    h += static_cast<std::uint64_t>(byte) * power(text.size() - 1 - i);
  }
  return static_cast<std::uint32_t>(h);
}

TEST_F(DeviceRecordTest, StringHashMatchesItsClosedForm) {
  EXPECT_EQ(string_hash("Native"), 0xf8d70bf0u);
  // The empty text hashes to the seed itself, because 33^0 is 1.
  EXPECT_EQ(string_hash(""), 5385u);
  // Bytes above 127 count as negative values.
  for (const std::string text : {"Native", "Level Zero", "a", "cpu/gpu", "\xC3\xA9t\xE9", "\x80\xFF\x7F"})
    EXPECT_EQ(string_hash(text), hash_by_powers(text)) << text;
  // 0xE9 and 0x69 differ only in bit 7. Read as signed, they are -23 and 105, so their hashes must
  // differ.
  EXPECT_NE(string_hash("\xE9"), string_hash("\x69")) << "a high byte must not alias its low seven bits";
}

struct type_case {
  const char* what;
  int backend;
  device_type type;
  std::string name;
  std::set<int> aspects;
  std::int32_t expected;
};

// The cases fix these type codes: 1 for a CPU on the native backend and 2 for a CPU on any other
// backend. A GPU gets 3 with host unified memory or with "Graphics" in its name (the name match is
// case-sensitive), and 4 otherwise. An accelerator gets 5 even when it has unified memory and
// "Graphics" in its name.
TEST_F(DeviceRecordTest, TypeCodeFollowsKindBackendAndIntegration) {
  const std::set<int> device_only = {usm_device_allocations_aspect};
  const std::set<int> unified = {host_unified_memory_aspect, usm_device_allocations_aspect};
  const type_case cases[] = {
      {"CPU on the native backend", openmp_host, device_type::cpu, "Sim CPU", device_only, 1},
      {"CPU on OpenCL", opencl, device_type::cpu, "Sim CPU", device_only, 2},
      {"CPU on CUDA", cuda, device_type::cpu, "Sim CPU", device_only, 2},
      {"GPU sharing host memory", cuda, device_type::gpu, "Sim GPU", unified, 3},
      {"GPU named Graphics", opencl, device_type::gpu, "Iris Graphics 6100", device_only, 3},
      {"GPU named graphics in lower case", opencl, device_type::gpu, "iris graphics 6100", device_only, 4},
      {"discrete GPU", cuda, device_type::gpu, "Sim GPU", device_only, 4},
      {"accelerator", opencl, device_type::accelerator, "Graphics Accelerator", unified, 5},
  };
  for (const type_case& c : cases) {
    SCOPED_TRACE(c.what);
    device_config config = usable_device(c.name, c.backend, c.type);
    config.aspects = c.aspects;
    const simulated_device device(config);
    EXPECT_EQ(device_record(device.device()).type, c.expected);
  }
  EXPECT_EQ(device_record(host_device()).type, 1);
}

TEST_F(DeviceRecordTest, RecordCarriesTheDeviceTexts) {
  device_config config = usable_device("Sim GPU", opencl);
  config.vendor = "Sim vendor";
  config.properties[vendor_id_property] = 0x8086;
  const simulated_device device(config);
  const device_record record(device.device());
  // A record built from a device holds an empty reserved_text, not a null pointer.
  EXPECT_STREQ(record.reserved_text, "");
  EXPECT_STREQ(record.backend, "OpenCL");
  EXPECT_STREQ(record.vendor, "Sim vendor");
  EXPECT_STREQ(record.name, "Sim GPU");
  // property47 is the vendor number written in decimal: 0x8086 is 32902.
  EXPECT_STREQ(record.property47, "32902");
  EXPECT_FALSE(record.reserved_flag);
  EXPECT_FALSE(record.driver_outdated);
}

TEST_F(DeviceRecordTest, OnlyTheExactHostNamesAreReplacedByTheProcessorTexts) {
  const std::string host_name = "AdaptiveCpp OpenMP host device";
  const std::string host_vendor = "the AdaptiveCpp project";
  // The test relies on processor_vendor giving a text of exactly twelve characters.
  ASSERT_EQ(processor_vendor().size(), 12u);
  struct {
    std::string name, vendor, shown_name, shown_vendor;
  } const cases[] = {
      {host_name, host_vendor, processor_brand(), processor_vendor()},
      {host_name + " ", host_vendor + " ", host_name + " ", host_vendor + " "},
      {"adaptivecpp OpenMP host device", "The AdaptiveCpp project", "adaptivecpp OpenMP host device",
       "The AdaptiveCpp project"},
      {" " + host_name, "the AdaptiveCpp", " " + host_name, "the AdaptiveCpp"},
  };
  // The name and vendor are replaced by the processor texts only on an exact match. A trailing or
  // leading space, a change of case or a shortened vendor keeps the device's own texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " | " + c.vendor);
    device_config config = usable_device(c.name, opencl);
    config.vendor = c.vendor;
    const simulated_device device(config);
    const device_record record(device.device());
    EXPECT_EQ(std::string(record.name), c.shown_name);
    EXPECT_EQ(std::string(record.vendor), c.shown_vendor);
  }
  const device_record host(host_device());
  EXPECT_EQ(std::string(host.name), processor_brand());
  EXPECT_EQ(std::string(host.vendor), processor_vendor());
  EXPECT_STREQ(host.backend, "Native");
  // For the host device the vendor number text is 4294967295, which is 2^32 - 1.
  EXPECT_STREQ(host.property47, "4294967295");
}

struct driver_case {
  int backend;
  const char* driver;
  bool outdated;
};

// CUDA counts as outdated below 12040 and HIP below 60033231. The number is the leading one in the
// driver text, so leading spaces and trailing text are ignored and "9000" counts as outdated.
// Level Zero, OpenCL and unknown backends are not checked, so "abc" or an empty text passes there.
TEST_F(DeviceRecordTest, DriverThresholdsPerBackend) {
  const driver_case cases[] = {
      {cuda, "12040", false},   {cuda, "12039", true},   {cuda, " 12040 (beta)", false},  {cuda, "9000", true},
      {hip, "60033231", false}, {hip, "60033230", true}, {level_zero, "abc", false},      {opencl, "abc", false},
      {level_zero, "0", false}, {opencl, "", false},     {unknown_backend, "abc", false},
  };
  for (const driver_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.backend) + " " + c.driver);
    device_config config = usable_device("Sim GPU", c.backend);
    config.driver_version = c.driver;
    const simulated_device device(config);
    EXPECT_EQ(device_record(device.device()).driver_outdated, c.outdated);
  }
  // On CUDA and HIP, a driver text without digits makes the record constructor throw the same
  // invalid_argument text that stoi_like throws.
  for (const int backend : {cuda, hip}) {
    device_config config = usable_device("Sim GPU", backend);
    config.driver_version = "abc";
    const simulated_device device(config);
    try {
      const device_record record(device.device());
      ADD_FAILURE() << "a driver text without digits was accepted on backend " << backend;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
  }
}

// The leading whitespace is skipped, then an optional sign and decimal digits are read, and
// whatever follows is ignored. Leading zeros do not count toward the range, and anything outside
// the 32-bit range throws out_of_range. If no digit follows the optional sign directly, stoi_like
// throws invalid_argument, which covers "+-1", "- 1" and ".5".
TEST_F(DeviceRecordTest, StoiLikeConvertsTheLeadingNumber) {
  const std::pair<const char*, std::int32_t> valid[] = {
      {"42", 42},
      {" 42", 42},
      {"\t\n 42abc", 42},
      {"+7", 7},
      {"-13x", -13},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"-0", 0},
      {"0000000000002147483647", 2147483647},
  };
  for (const auto& [text, value] : valid) {
    EXPECT_EQ(stoi_like(text), value) << '"' << text << '"';
  }
  for (const char* text : {"2147483648", "-2147483649", "99999999999999999999", "-99999999999999999999x"}) {
    try {
      stoi_like(text);
      ADD_FAILURE() << '"' << text << "\" converted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "stoi argument out of range") << text;
    }
  }
  for (const char* text : {"", " ", "-", "+", "x1", "+-1", "- 1", ".5"}) {
    try {
      stoi_like(text);
      ADD_FAILURE() << '"' << text << "\" converted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "invalid stoi argument") << text;
    }
  }
}

TEST_F(DeviceRecordTest, VendorNumberIsTheLow32BitsInDecimal) {
  // Only the low 32 bits are written, as an unsigned value: 0x1'0000'002A gives 42 and
  // 0xFFFF'FFFF'8000'0000 gives 2147483648. A missing vendor number gives "0".
  const std::pair<std::optional<std::uint64_t>, const char*> cases[] = {{std::nullopt, "0"},
                                                                        {0, "0"},
                                                                        {0x1'0000'002A, "42"},
                                                                        {0xFFFF'FFFF, "4294967295"},
                                                                        {0xFFFF'FFFF'8000'0000, "2147483648"}};
  for (const auto& [value, text] : cases) {
    device_config config = usable_device("Sim GPU", opencl);
    config.properties.erase(vendor_id_property);
    if (value) config.properties[vendor_id_property] = *value;
    const simulated_device device(config);
    EXPECT_STREQ(device_record(device.device()).property47, text);
  }
}

TEST_F(DeviceRecordTest, BackendNames) {
  // A number just past openmp_host and a number the runtime does not know both map to "Unknown",
  // and backend_name agrees with the record's text.
  const std::pair<int, const char*> cases[] = {{cuda, "CUDA"},
                                               {hip, "HIP"},
                                               {level_zero, "Level Zero"},
                                               {opencl, "OpenCL"},
                                               {openmp_host, "Native"},
                                               {openmp_host + 1, "Unknown"},
                                               {unknown_backend, "Unknown"}};
  for (const auto& [backend, name] : cases) {
    const simulated_device device(usable_device("Sim GPU", backend));
    EXPECT_EQ(backend_name(device.device()), name) << backend;
    EXPECT_STREQ(device_record(device.device()).backend, name) << backend;
  }
}

// Checks a deep copy: each string pointer differs from the original's but holds the same text, and
// the scalar fields and same_device agree.
void expect_same_texts_apart(const device_record& copy, const device_record& original) {
  const auto apart = [](const char* a, const char* b) {
    // ASSERT_NE inside the lambda leaves only the lambda, so the remaining fields are still
    // checked after a null string.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "the copy shares a string";
    EXPECT_STREQ(a, b);
  };
  apart(copy.reserved_text, original.reserved_text);
  apart(copy.backend, original.backend);
  apart(copy.vendor, original.vendor);
  apart(copy.name, original.name);
  apart(copy.property47, original.property47);
  EXPECT_EQ(copy.type, original.type);
  EXPECT_EQ(copy.reserved_flag, original.reserved_flag);
  EXPECT_EQ(copy.driver_outdated, original.driver_outdated);
  EXPECT_TRUE(copy.same_device(original));
}

TEST_F(DeviceRecordTest, CopiesOwnTheirStrings) {
  // The arguments are the type code, backend, vendor, name and vendor number text, in the order
  // that the failure message on the differing list prints some of them.
  device_record original(4, "CUDA", "Sim vendor", "Sim GPU", "4318");
  original.driver_outdated = true;

  const device_record copied(original);
  expect_same_texts_apart(copied, original);

  device_record assigned(2, "OpenCL", "Other", "Other CPU", "1");
  assigned = original;
  expect_same_texts_apart(assigned, original);

  device_record& alias = assigned;
  const char* const name_before = assigned.name;
  // Self-assignment through an alias must keep the same buffer rather than freeing it and copying
  // from freed memory.
  assigned = alias;
  EXPECT_EQ(assigned.name, name_before);
  EXPECT_STREQ(assigned.name, "Sim GPU");

  // A default record has null strings, type 0 and a lowered flag. Copying it keeps the nulls, and
  // two empty records count as the same device.
  assigned = device_record();
  for (const char* text :
       {assigned.reserved_text, assigned.backend, assigned.vendor, assigned.name, assigned.property47})
    EXPECT_EQ(text, nullptr);
  EXPECT_EQ(assigned.type, 0);
  EXPECT_FALSE(assigned.driver_outdated);

  const device_record from_empty(assigned);
  EXPECT_EQ(from_empty.name, nullptr);
  EXPECT_TRUE(from_empty.same_device(assigned));
  EXPECT_FALSE(from_empty.same_device(original));
}

// same_device compares the type, backend, vendor, name, vendor number text and reserved_flag
// exactly, including case and spaces, and ignores only driver_outdated.
TEST_F(DeviceRecordTest, SameDeviceIgnoresOnlyTheDriverFlag) {
  const device_record base(4, "CUDA", "V", "N", "1");
  device_record other = base;
  other.driver_outdated = true;
  EXPECT_TRUE(base.same_device(other));
  const device_record differing[] = {
      {3, "CUDA", "V", "N", "1"},  {4, "OpenCL", "V", "N", "1"}, {4, "CUDA", "v", "N", "1"},
      {4, "CUDA", "V", "N ", "1"}, {4, "CUDA", "V", "N", "01"},
  };
  for (const device_record& d : differing) EXPECT_FALSE(base.same_device(d)) << d.type << d.backend << d.name;
  device_record flagged = base;
  flagged.reserved_flag = true;
  EXPECT_FALSE(base.same_device(flagged));
}

// Reads the element count from the eight bytes before the first record, with memcpy so alignment
// does not matter.
std::uint64_t stored_count(const DeviceRecord* first) {
  std::uint64_t count;
  std::memcpy(&count, reinterpret_cast<const unsigned char*>(first) - sizeof count, sizeof count);
  return count;
}

TEST_F(DeviceRecordTest, CountedArrayStoresItsLengthInFront) {
  // Even an empty array gets a header, so the pointer it returns is not null.
  DeviceRecord* none = make_counted_records({});
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(stored_count(none), 0u);
  free_counted_records(none);

  const std::vector<device_record> records = {
      {1, "Native", "V0", "N0", "0"}, {4, "CUDA", "V1", "N1", "1"}, {3, "OpenCL", "V2", "N2", "2"}};
  DeviceRecord* three = make_counted_records(records);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(stored_count(three), 3u);
  for (std::size_t i = 0; i < records.size(); ++i)
    expect_same_texts_apart(static_cast<const device_record&>(three[i]), records[i]);
  free_counted_records(three);

  free_counted_records(nullptr);
}

}  // namespace
