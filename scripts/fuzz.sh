#!/usr/bin/env bash
# Fuzzes the named targets in the sanitized build (default: every one, each tests/fuzz/<target>_fuzz.cpp as the
# build makes them), as many at once as there are cores (or FUZZ_JOBS). Two forms:
#   scripts/fuzz.sh [seconds] [target...]     a campaign: each target runs for the seconds given (default 30) from
#       its corpus in tests/fuzz/corpus and keeps what it learns in build-sanitize/fuzz/corpus/<target>.
#   scripts/fuzz.sh --runs N [target...]      the gate's form: each target runs N inputs from its corpus with a fixed
#       seed, on one thread, learning into a fresh folder, so that the same commit always runs the same inputs.
# An input that fails a check is written to build-sanitize/fuzz/findings/<target>.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=""
if [ "${1:-}" = "--runs" ]; then
  runs="$2"
  shift 2
  seconds=""
else
  seconds="${1:-30}"
  shift $(($# > 0 ? 1 : 0))
fi
folder="$root/build-sanitize"
"$root/scripts/configure.sh" "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE=ON \
  -DPELORIN_BENCHMARKS=OFF
cmake --build "$folder"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fixed_addresses=()
if [ -n "$runs" ]; then
  # What a run covers, and with it the inputs that follow, must not depend on the threads' timing nor on where the
  # system maps memory (some paths depend on the alignment of an address).
  export OMP_NUM_THREADS=1
  if setarch "$(uname -m)" -R true 2>/dev/null; then fixed_addresses=(setarch "$(uname -m)" -R); fi
else
  # Two threads per target, which sleep as soon as a kernel is done, so that the targets share the cores.
  export OMP_NUM_THREADS="${OMP_NUM_THREADS:-2}" OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=("$root"/tests/fuzz/*_fuzz.cpp)
  targets=("${targets[@]##*/}")
  targets=("${targets[@]%_fuzz.cpp}")
fi
jobs="${FUZZ_JOBS:-$(nproc)}"
work="$folder/fuzz"

run_target() {
  local target="$1" learned="$work/corpus/$target" limit=(-max_total_time="$seconds")
  if [ -n "$runs" ]; then
    learned="$work/seeded/$target"
    rm -rf "$learned"
    # Without the compare traces, whose operands include heap addresses that move with other threads'
    # allocations, and without the leak check after each input, which runs an input again when it allocated more
    # than it freed, as a block kept for later looks: both change the inputs that follow from run to run. Leaks
    # are still checked when the process ends, and in the sanitized suite's replays of the corpora.
    limit=(-runs="$runs" -seed=20261214 -use_cmp=0 -detect_leaks=0)
  fi
  mkdir -p "$learned" "$work/findings/$target"
  # A call that takes two minutes has hung: a run over the largest grids takes well under a second on an idle
  # machine, but a few seconds on a loaded one, most of them in the simulated GPU's trial block of 256 MiB.
  "${fixed_addresses[@]}" "$folder/tests/fuzz/${target}_fuzz" "${limit[@]}" -timeout=120 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$target/" "$learned" "$root/tests/fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1
}

failed=()
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait || true

for target in "${targets[@]}"; do
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")"
  if grep -q '^Done [0-9]* runs' "$work/$target.log"; then
    echo "$target: ${runs:-?} runs, no failure"
  else
    failed+=("$target")
    echo "$target: FAILED after ${runs:-?} runs; the input is in $work/findings/$target, the log in $work/$target.log"
    grep -E 'fuzz check failed|ERROR:|SUMMARY:|Test unit written' "$work/$target.log" | head -n 5 || true
  fi
done
[ ${#failed[@]} -eq 0 ]
