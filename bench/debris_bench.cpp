// The debris module's kernels, each against the machine's copy bandwidth measured in the same run.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

namespace {

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
