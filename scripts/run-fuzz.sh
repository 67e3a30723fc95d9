#!/usr/bin/env bash
# Runs every fuzz target of the asan build side by side, one per core, for a fixed total time
# however many targets there are: KX_FUZZ_TOTAL_SECONDS (default 150) of wall time, shared out
# evenly, at least 5 seconds a target. Each target starts from its seeds (fuzz/seeds/<name>, when
# present) and a corpus of its own; a crash, leak or sanitizer report fails the run and leaves
# the target's output in build/asan/fuzz-logs/<name>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-lib.sh

# The same leak suppressions as the asan test preset gives ctest: the targets that draw text
# (fuzz_wizard_pages) look fonts up through fontconfig, which loses memory as it parses its
# configuration.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

total=${KX_FUZZ_TOTAL_SECONDS:-150}
jobs=$(nproc)
mapfile -t targets < <(executables build/asan/fuzz 'fuzz_*')
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in build/asan/fuzz (build the asan preset first)" >&2
  exit 1
fi
side_by_side=$((jobs < ${#targets[@]} ? jobs : ${#targets[@]}))
seconds=$((total * side_by_side / ${#targets[@]}))
[ "$seconds" -lt 5 ] && seconds=5
echo "run-fuzz: ${#targets[@]} targets, ${seconds}s each, $side_by_side at a time"

fuzz_one() {
  local target=$1 name corpus log
  name=$(basename "$target")
  corpus="build/asan/fuzz-corpus/$name"
  log="build/asan/fuzz-logs/$name.log"
  mkdir -p "$corpus" build/asan/fuzz-logs
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "--- $name: $(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)"
  else
    echo "--- $name: FAILED"
    tail -n 40 "$log"
    return 1
  fi
}

if ! run_all "$jobs" fuzz_one "${targets[@]}"; then
  echo "run-fuzz: fuzzing found a fault"
  exit 1
fi
