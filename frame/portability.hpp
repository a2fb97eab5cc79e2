// Names of the Windows C runtime that the library's code uses, for POSIX systems.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
inline char* _strdup(const char* text) { return strdup(text); }
inline void* _aligned_malloc(std::size_t bytes, std::size_t alignment) {
  if (bytes > SIZE_MAX - alignment) return nullptr;
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded > 0 ? rounded : alignment);
}
inline void _aligned_free(void* block) { std::free(block); }
#endif
