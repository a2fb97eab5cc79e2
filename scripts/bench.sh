#!/usr/bin/env bash
# Times every export's whole run at its benchmark sizes on one thread and on all cores, in one run, and prints one
# row per benchmark with the speed-up (one-thread time over all-cores time): the medians of three runs each, the two
# thread counts alternating so that a change of load weighs on both alike. One thread means OMP_NUM_THREADS=1, so the
# host tasks some runs start take one thread each too. A benchmark that measures itself against copying the bytes it
# must move (times_copy_bound, the copy timed in the same run) shows that multiple too. Builds the benchmarks in
# build/ first (configured as scripts/test.sh does).
#
#   scripts/bench.sh [--busy] [--against <build folder>] [--limit <seconds>]
#
# --busy    runs everything beside 2 x cores busy loops of its own, as on a machine whose cores other programs
#           share, and ends exactly those loops when it stops.
# --against times the same benchmarks of another build folder (the library before a change, say) in the same run,
#           alternating with this one, and prints its figures beside.
# --limit   stops a benchmark run that takes longer than this and counts it as longer (">seconds").
# Without --busy, times are only worth comparing on a quiet machine: the load is printed with them.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${PELORIN_BUILD:-$root/build}"
busy=false
other=""
limit=0
while [ $# -gt 0 ]; do
  case "$1" in
    --busy) busy=true ;;
    --against)
      other="$(cd "${2:?--against needs a build folder}" && pwd)"
      shift
      ;;
    --limit)
      limit="${2:?--limit needs seconds}"
      shift
      ;;
    *)
      echo "usage: scripts/bench.sh [--busy] [--against <build folder>] [--limit <seconds>]" >&2
      exit 2
      ;;
  esac
  shift
done
builds=("$folder")
[ -z "$other" ] || builds+=("$other")

# export, size, benchmark program, benchmark (its first argument the thread count, 0 for all): one line per
# whole-run benchmark of the host kit's export table.
cmake --build "$folder" --target export_benchmarks >/dev/null
mapfile -t rows < <("$folder/bench/export_benchmarks" --list)

programs=()
for row in "${rows[@]}"; do
  IFS='|' read -r _ _ program _ <<<"$row"
  [[ " ${programs[*]} " == *" $program "* ]] || programs+=("$program")
done
for build in "${builds[@]}"; do cmake --build "$build" --target "${programs[@]}" >/dev/null; done

cores="$(nproc)"
if $busy; then
  loops=()
  trap 'kill "${loops[@]}" 2>/dev/null; wait "${loops[@]}" 2>/dev/null || true' EXIT
  for _ in $(seq $((2 * cores))); do
    (while :; do :; done) &
    loops+=($!)
  done
  echo "$((2 * cores)) busy loops of this script's own on $cores cores"
fi

# One run of one benchmark on the threads OMP_NUM_THREADS allows: its real time (or manual time, for a benchmark
# that times its runs itself) in seconds, "inf" past the limit, and its multiple of the copy bound ("-" when it
# reports none, or when the build has no such benchmark).
run_once() {
  local csv status=0
  csv="$(timeout "$limit" "$1/bench/$2" --benchmark_filter="^$3/(real|manual)_time\$" --benchmark_format=csv \
    2>/dev/null)" || status=$?
  if [ "$status" -eq 124 ]; then
    echo "inf -"
    return
  fi
  awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /^"?times_copy_bound"?$/) column = i }
    NR == 2 {
      scale = ($5 ~ /ns/) ? 1e-9 : ($5 ~ /us/) ? 1e-6 : ($5 ~ /ms/) ? 1e-3 : 1
      printf "%.4f %s", $3 * scale, (column && $column != "") ? sprintf("%.2f", $column) : "-"; found = 1 }
    END { if (!found) print "- -" }' <<<"$csv"
}

# The median of three values, "-" when any is missing ("inf" sorts last).
median() {
  if [[ " $* " == *" - "* ]]; then echo -; else printf '%s\n' "$@" | sort -g | sed -n 2p; fi
}

# A time as printed: past the limit, ">limit".
shown() { if [ "$1" = inf ]; then echo ">$limit"; else echo "$1"; fi; }

# One-thread time over all-cores time; a bound when one of them ran past the limit.
speedup() {
  case "$1 $2" in
    *-*) echo - ;;
    "inf inf") echo "?" ;;
    "inf "*) awk -v a="$limit" -v b="$2" 'BEGIN { printf ">%.2fx", a / b }' ;;
    *" inf") awk -v a="$1" -v b="$limit" 'BEGIN { printf "<%.2fx", a / b }' ;;
    *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }' ;;
  esac
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
header="| export | size |"
rule="|---|---|"
for build in "${builds[@]}"; do
  label=""
  [ -z "$other" ] || label=" ${build#"$root"/}"
  header+=" 1 thread${label} (s) | $cores cores${label} (s) | speed-up${label} | copy bound${label} (1/$cores) |"
  rule+="---:|---:|---:|---:|"
done
echo "$header"
echo "$rule"
for row in "${rows[@]}"; do
  IFS='|' read -r name size program benchmark <<<"$row"
  line="| $name | $size |"
  declare -A one=() all=() one_bound=() all_bound=()
  for _ in 1 2 3; do
    for build in "${builds[@]}"; do
      read -r time bound <<<"$(OMP_NUM_THREADS=1 run_once "$build" "$program" "$benchmark")"
      one[$build]+="$time "
      one_bound[$build]+="$bound "
      read -r time bound <<<"$(OMP_NUM_THREADS="$cores" run_once "$build" "$program" "$benchmark")"
      all[$build]+="$time "
      all_bound[$build]+="$bound "
    done
  done
  for build in "${builds[@]}"; do
    # Three values each, split on purpose.
    # shellcheck disable=SC2086
    one_median="$(median ${one[$build]})" all_median="$(median ${all[$build]})"
    # shellcheck disable=SC2086
    one_multiple="$(median ${one_bound[$build]})" all_multiple="$(median ${all_bound[$build]})"
    bound="-"
    [ "$one_multiple" = - ] || bound="${one_multiple}x / ${all_multiple}x"
    line+=" $(shown "$one_median") | $(shown "$all_median") | $(speedup "$one_median" "$all_median") | $bound |"
  done
  echo "$line"
  unset one all one_bound all_bound
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
