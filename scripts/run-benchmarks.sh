#!/usr/bin/env bash
# Runs every benchmark of a build (default preset unless named) once, briefly, on a small input:
# KX_BENCH_MIB MiB (default 1), --benchmark_min_time of KX_BENCH_MIN_TIME seconds (default
# 0.01) and KX_BENCH_REPEATS repetitions of the benchmarks that repeat their pairs (default 1). The figures mean nothing at that size; the run checks that each program still works and
# prints its ratio lines against its peer, and its peak lines (memory, the wizard's message queue).
# bench_wizard_install keeps its 10,000 files at that size (KX_BENCH_MIB sets only their bytes):
# the wizard is driven through every page of an installation of as many files as its reports
# must keep up with.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-lib.sh

preset=${1:-default}
export KX_BENCH_MIB=${KX_BENCH_MIB:-1}
export KX_BENCH_REPEATS=${KX_BENCH_REPEATS:-1}
min_time=${KX_BENCH_MIN_TIME:-0.01}
mapfile -t programs < <(executables "build/$preset/bench" 'bench_*')
if [ ${#programs[@]} -eq 0 ]; then
  echo "run-benchmarks: no benchmarks in build/$preset/bench" >&2
  exit 1
fi
mkdir -p "build/$preset/bench-logs"
echo "run-benchmarks: ${#programs[@]} programs, KX_BENCH_MIB=$KX_BENCH_MIB, min time ${min_time}s"
failed=0
for program in "${programs[@]}"; do
  name=$(basename "$program")
  log="build/$preset/bench-logs/$name.log"
  if ! "$program" --benchmark_min_time="$min_time" >"$log" 2>&1; then
    echo "--- $name: FAILED"
    tail -n 40 "$log"
    failed=1
  elif ! grep -q '^ratio ' "$log"; then
    echo "--- $name: FAILED, no ratio lines"
    tail -n 40 "$log"
    failed=1
  else
    echo "--- $name:"
    grep -E '^(ratio|peak|calls) ' "$log"
  fi
done
exit "$failed"
