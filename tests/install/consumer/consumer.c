/* A host built against the installed library: lists the devices, which always include the host's processor. */
#include <stdio.h>

#include "pelorin_terrain.h"

int main(void) {
  DeviceRecord* records = NULL;
  int32_t count = 0;
  GetDevices(&records, &count);
  if (records == NULL || count < 1) {
    fprintf(stderr, "no device listed\n");
    return 1;
  }
  printf("%d device(s), the first: %s\n", (int)count, records[0].name);
  FreeDevices(records);
  return 0;
}
