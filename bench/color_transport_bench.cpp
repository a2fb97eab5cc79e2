// The colour transport and its kernels.
#include <benchmark/benchmark.h>

#include "bench_support.hpp"

namespace {

BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
