// The host processor's own name and vendor, as CPUID reports them.
#pragma once

#include <string>

// The brand string of CPUID leaves 0x80000002 to 0x80000004, up to its first zero byte (at most 48 bytes);
// empty when the processor does not report those leaves.
std::string processor_brand();

// The 12-character vendor text of CPUID leaf 0.
std::string processor_vendor();
