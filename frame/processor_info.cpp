/*
 * Reads the processor's brand and vendor by running CPUID and copying the register words, in
 * order, into byte buffers.
 */
#include "processor_info.hpp"

#include <cpuid.h>

#include <cstring>

namespace {

struct registers {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

registers cpuid(unsigned leaf) {
  registers r;
  __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

}  // namespace

std::string processor_brand() {
  constexpr unsigned last_brand_leaf = 0x80000004;
  // Leaf 0x80000000 reports the highest extended leaf in eax.
  if (cpuid(0x80000000).eax < last_brand_leaf) return {};
  char brand[48];
  for (unsigned i = 0; i < 3; ++i) {
    const registers r = cpuid(0x80000002 + i);
    const unsigned words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    std::memcpy(brand + 16 * i, words, 16);
  }
  // strnlen stops at 48, so a brand with no zero byte stays within the buffer.
  return std::string(brand, strnlen(brand, sizeof brand));
}

std::string processor_vendor() {
  const registers r = cpuid(0);
  // The vendor text is stored in ebx, edx, ecx, in that order.
  const unsigned words[3] = {r.ebx, r.edx, r.ecx};
  char vendor[12];
  std::memcpy(vendor, words, sizeof vendor);
  return std::string(vendor, sizeof vendor);
}
