#!/usr/bin/env bash
# The whole test run: dependencies, both builds with their tests, then every fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
fuzz_seconds=${KX_FUZZ_SECONDS:-30}

for preset in default asan; do
  echo "=== build: $preset ($(date +%T))"
  scripts/build.sh "$preset"
  echo "=== test: $preset ($(date +%T))"
  ctest --preset "$preset" -j "$jobs"
done

echo "=== fuzz: ${fuzz_seconds}s per target, $jobs at a time ($(date +%T))"
# Each target runs from its seeds (fuzz/seeds/<name>, when present) and a corpus of its own; a
# crash, leak or sanitizer report fails the run and leaves the target's output in its log.
fuzz_one() {
  local target=$1 name corpus log
  name=$(basename "$target")
  corpus="build/asan/fuzz-corpus/$name"
  log="build/asan/fuzz-logs/$name.log"
  mkdir -p "$corpus" build/asan/fuzz-logs
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  if "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "--- $name: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)"
  else
    echo "--- $name: FAILED"
    tail -n 40 "$log"
    return 1
  fi
}
shopt -s nullglob
pids=()
failed=0
for target in build/asan/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  fuzz_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
if [ "$failed" -ne 0 ]; then
  echo "=== fuzzing found a fault"
  exit 1
fi
echo "=== all tests passed ($(date +%T))"
