// Lists the benchmark of every computing export's whole run, from the host kit's table, for scripts/bench.sh:
// export_benchmarks --list prints one line per benchmark, "export|size|program|benchmark".
#include <cstdio>
#include <cstring>

#include "host_kit/export_table.hpp"

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--list") != 0) {
    std::fprintf(stderr, "usage: export_benchmarks --list\n");
    return 2;
  }
  for (const export_row& row : export_table())
    for (const export_benchmark& b : row.benchmarks) std::printf("%s|%s|%s|%s\n", row.name, b.size, b.program, b.name);
  return 0;
}
