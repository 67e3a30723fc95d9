#!/usr/bin/env bash
# The whole test run: dependencies, the include rules, then for each preset its build and its tests
# (one process per test under ctest; with the default preset also each program whole in shuffled
# order, which finds tests that depend on each other's leftovers), the benchmarks
# once at a small size, and fuzzing for a fixed total time. A failing stage fails the run; the
# stages that do not need its result still run. The time of each stage and the total end the
# output.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_names=()
stage_results=()
failed=0
run_start=$(date +%s%N)

elapsed() { # NANOSECONDS_SINCE_EPOCH -> seconds since then, one decimal
  local ns=$(($(date +%s%N) - $1))
  printf '%d.%d' $((ns / 1000000000)) $((ns / 100000000 % 10))
}

# stage NAME COMMAND...: runs one stage, records its time and outcome; fails when it fails.
stage() {
  local name=$1 start status=0
  shift
  echo "=== $name ($(date +%T))"
  start=$(date +%s%N)
  "$@" || status=$?
  stage_names+=("$name")
  if [ "$status" -eq 0 ]; then
    stage_results+=("$(elapsed "$start") s")
  else
    stage_results+=("$(elapsed "$start") s  FAILED (status $status)")
    failed=1
  fi
  return "$status"
}

# failures LABEL LOG...: keeps the failing tests' names and first failure lines of the logs, to be
# printed at the end where a long run's output is cut.
failure_lines=()
failures() {
  local label=$1
  shift
  local logs=()
  local log
  for log in "$@"; do
    [ -f "$log" ] && logs+=("$log")
  done
  [ "${#logs[@]}" -gt 0 ] || return 0
  mapfile -t -O "${#failure_lines[@]}" failure_lines < <(
    awk '/^Google Test trace:/ { print; if ((getline line) > 0) print line; next }
         /^\[  FAILED  \]|:[0-9]+: Failure$|^Expected|^  Actual|^Value of|^ *Which is|ERROR: [A-Za-z]+Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer/' "${logs[@]}" |
      sed "s/^/$label: /" | head -n 80)
}

summary() {
  local i
  if [ "${#failure_lines[@]}" -gt 0 ]; then
    echo "=== failures"
    printf '%s\n' "${failure_lines[@]}"
  fi
  echo "=== stage times"
  for i in "${!stage_names[@]}"; do
    printf '%-16s %s\n' "${stage_names[$i]}" "${stage_results[$i]}"
  done
  printf '%-16s %s s\n' total "$(elapsed "$run_start")"
}
trap summary EXIT

stage install scripts/install-deps.sh || exit 1
stage layers scripts/check-layers.py || true
for preset in default asan; do
  stage "build $preset" scripts/build.sh "$preset" || continue
  stage "test $preset" ctest --preset "$preset" -j "$jobs" ||
    failures "$preset" "build/$preset/Testing/Temporary/LastTest.log"
  if [ "$preset" = default ]; then
    stage "shuffled $preset" scripts/run-shuffled.sh "$preset" ||
      failures "shuffled" "build/$preset"/shuffle-logs/*.log
    stage benchmarks scripts/run-benchmarks.sh default || true
  else
    stage fuzz scripts/run-fuzz.sh || true
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "=== the test run FAILED"
  exit 1
fi
echo "=== all tests passed ($(date +%T))"
