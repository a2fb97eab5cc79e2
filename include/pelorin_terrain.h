/* C interface of the terrain algorithm library: records, status codes and exported functions. */
#ifndef PELORIN_TERRAIN_H
#define PELORIN_TERRAIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define PELORIN_API __declspec(dllexport)
#else
#define PELORIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
