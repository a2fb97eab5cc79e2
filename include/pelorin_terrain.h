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

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Host functions for progress, cancellation, texts and memory notices. Every slot must be a callable function;
   texts are valid only during the call. */
typedef struct Callbacks {
  void (*progress)(double percent);           /* 0 to 100 */
  bool (*cancel_requested)(void);             /* true asks the run to stop */
  void (*info)(const char* text);
  void (*reserved3)(void);                    /* never called */
  void (*error)(const char* text);
  void (*memory_budget_begin)(size_t bytes);  /* before a run */
  void (*memory_budget_end)(size_t bytes);    /* after a run, with the same value */
  bool (*reserved7)(void);                    /* never called */
} Callbacks;

/* What every algorithm export returns. */
typedef int32_t RunStatus;
enum {
  RUN_FINISHED = 0,
  RUN_CANCELLED = 1,
  RUN_OUT_OF_DEVICE_MEMORY = 2,
  RUN_FAILED = 3
};

/* One compute device. Strings are owned by the library: release records with FreeDevices or FreeDeviceInfo. */
typedef struct DeviceRecord {
  char* reserved_text;         /* always "" */
  int32_t type;                /* 1 native CPU, 2 other CPU, 3 integrated GPU, 4 discrete GPU, 5 other */
  char* backend;               /* "CUDA", "HIP", "Level Zero", "OpenCL", "Native" or "Unknown" */
  char* vendor;
  char* name;
  char* property47;            /* decimal text of the device's vendor number */
  bool reserved_flag;          /* always false */
  bool driver_outdated;        /* listed, but CreateSyclQueue refuses it */
} DeviceRecord;

/* An opened device queue. */
typedef struct PelorinQueue PelorinQueue;

/* Lists the usable devices: *records receives an array of *count records (never null, also for none). */
PELORIN_API void GetDevices(DeviceRecord** records, int32_t* count);
PELORIN_API void FreeDevices(DeviceRecord* records);

/* Opens a queue on the device named by specification: "cpu", or "type/backend/vendor/name/property47" with the
   texts of a DeviceRecord. Null when no device matches, its driver is outdated, or anything fails. The record
   receives the texts of device scans and asynchronous device errors from now on. */
PELORIN_API PelorinQueue* CreateSyclQueue(const char* specification, const Callbacks* callbacks);
PELORIN_API void DestroySyclQueue(PelorinQueue* queue);

/* The record of a queue's device, or null after reporting an error; release with FreeDeviceInfo. */
PELORIN_API DeviceRecord* GetDeviceInfo(PelorinQueue* queue);
PELORIN_API void FreeDeviceInfo(DeviceRecord* record);

/* Median filter of a square grid, in place. */
typedef struct MedianFilterParameters {
  uint32_t size;        /* the grid is size x size floats, row-major */
  int32_t radius;       /* window radius, 1 to 8 (larger radii filter as 8, smaller as 1) */
  uint32_t iterations;  /* number of passes */
} MedianFilterParameters;

/* Returns 0, or 3 for a missing queue, grid or record, a size of 0, an asynchronous device error, or any other
   failure (2 when device memory ran out); on failure before the first pass the grid is untouched. */
PELORIN_API RunStatus MedianFilter(PelorinQueue* queue, float* grid, const MedianFilterParameters* parameters);

#ifdef __cplusplus
}
#endif

#endif
