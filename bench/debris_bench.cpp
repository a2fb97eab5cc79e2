// The debris module's kernels against the copy bound timed in the same run.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

namespace {

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
