// Asking clang to vectorise a loop. Sanitizer builds cannot vectorise the loops that ask, and clang warns when a
// request fails, so they do not ask.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIMD_LOOP_HINTS_OFF
#endif
#endif

#ifdef SIMD_LOOP_HINTS_OFF
#define SIMD_VECTORISE(hints)
#else
#define SIMD_LOOP_PRAGMA(text) _Pragma(#text)
#define SIMD_VECTORISE(hints) SIMD_LOOP_PRAGMA(clang loop hints)
#endif

// The common request: vectorise where the compiler's own checks allow it.
#define SIMD_VECTORISED_LOOP SIMD_VECTORISE(vectorize(enable))
