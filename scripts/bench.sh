#!/usr/bin/env bash
# Times every export's whole run at its benchmark size on one thread and on all cores, in one run, and prints one
# row per export with the speed-up: the medians of three runs each. One thread means OMP_NUM_THREADS=1, so the
# host tasks some runs start take one thread each too. A benchmark that measures itself against copying the bytes it
# must move (times_copy_bound, the copy timed in the same run) shows that multiple too. Builds the benchmarks in
# build/ first (configured as scripts/test.sh does). Times are only worth comparing on a quiet machine: the load is
# printed with them.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${PELORIN_BUILD:-$root/build}"

# export, size, benchmark program, benchmark (its first argument the thread count, 0 for all): one line per
# whole-run benchmark of the host kit's export table.
cmake --build "$folder" --target export_benchmarks >/dev/null
mapfile -t rows < <("$folder/bench/export_benchmarks" --list)

programs=()
for row in "${rows[@]}"; do
  IFS='|' read -r _ _ program _ <<<"$row"
  [[ " ${programs[*]} " == *" $program "* ]] || programs+=("$program")
done
cmake --build "$folder" --target "${programs[@]}" >/dev/null

# The median real time (or manual time, for a benchmark that times its runs itself) of one benchmark in seconds,
# on the threads OMP_NUM_THREADS allows, and its median multiple of the copy bound ("-" when it reports none).
median_seconds() {
  "$folder/bench/$1" --benchmark_filter="^$2/(real|manual)_time\$" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /^"?times_copy_bound"?$/) column = i }
      $1 ~ /_median"?$/ {
      scale = ($5 ~ /ns/) ? 1e-9 : ($5 ~ /us/) ? 1e-6 : ($5 ~ /ms/) ? 1e-3 : 1
      printf "%.4f %s", $3 * scale, (column && $column != "") ? sprintf("%.2fx", $column) : "-" }'
}

cores="$(nproc)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '| %-50s | %-36s | %12s | %16s | %8s | %17s |\n' export size "1 thread (s)" "$cores cores (s)" speed-up \
  "copy bound (1/$cores)"
printf '|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..52})" "$(printf -- '-%.0s' {1..38})" \
  "$(printf -- '-%.0s' {1..14})" "$(printf -- '-%.0s' {1..18})" "$(printf -- '-%.0s' {1..10})" \
  "$(printf -- '-%.0s' {1..19})"
for row in "${rows[@]}"; do
  IFS='|' read -r name size program benchmark <<<"$row"
  read -r one one_bound <<<"$(OMP_NUM_THREADS=1 median_seconds "$program" "$benchmark")"
  read -r all all_bound <<<"$(OMP_NUM_THREADS="$cores" median_seconds "$program" "$benchmark")"
  speedup="$(awk -v a="$one" -v b="$all" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }')"
  bound="-"
  [ "$one_bound" = - ] || bound="$one_bound / $all_bound"
  printf '| %-50s | %-36s | %12s | %16s | %8s | %17s |\n' "$name" "$size" "$one" "$all" "$speedup" "$bound"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
