/* A minimal host: lists the devices, opens a CPU queue and computes the drainage of a small tilted plane. */
#include <math.h>
#include <stdio.h>

#include "pelorin_terrain.h"

static void print_error(const char* text) { fprintf(stderr, "library: %s\n", text); }

int main(void) {
  DeviceRecord* devices = NULL;
  int32_t count = 0;
  GetDevices(&devices, &count);
  for (int32_t i = 0; i < count; ++i) printf("device %d: %s (%s)\n", (int)i, devices[i].name, devices[i].backend);
  FreeDevices(devices);

  Callbacks callbacks = {.error = print_error}; /* the other slots null: they do nothing */
  PelorinQueue* queue = CreateSyclQueue("cpu", &callbacks);
  if (queue == NULL) return 1;

  enum { SIZE = 64 };
  static float heights[SIZE * SIZE], flow[SIZE * SIZE];
  for (int i = 0; i < SIZE * SIZE; ++i) heights[i] = (float)(i % SIZE + i / SIZE); /* lowest at cell (0, 0) */
  FlowParameters parameters = {.width = SIZE, .height = SIZE, .walk_length_factor = 1.0f, .seed = 1};
  RunStatus status = FlowSimulation(queue, heights, flow, NULL, &parameters, &callbacks);
  printf("status %d, flow at the lowest cell %.3f\n", (int)status, flow[0]);

  parameters.walk_length_factor = NAN; /* refused: status 3, and the reason through the error slot */
  RunStatus refused = FlowSimulation(queue, heights, flow, NULL, &parameters, &callbacks);
  printf("status %d for a record out of range\n", (int)refused);

  DestroySyclQueue(queue);
  return status == RUN_FINISHED && refused == RUN_FAILED ? 0 : 1;
}
