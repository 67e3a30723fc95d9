#!/usr/bin/env bash
# Runs each test program of a build (default preset unless named) whole, in one process, with its
# tests in random order, so that a test that leans on the state another left behind (or on
# running alone) fails. The seed is KX_SHUFFLE_SEED, or a random one that is printed so that a
# failing order can be run again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-lib.sh

preset=${1:-default}
seed=${KX_SHUFFLE_SEED:-$((RANDOM % 99999 + 1))}
list="build/$preset/test-programs.txt"
if [ ! -f "$list" ]; then
  echo "run-shuffled: $list is missing (build the $preset preset first)" >&2
  exit 1
fi
# The largest programs, whose tests run longest, start first: the others run beside them rather
# than the longest one starting last and running alone.
mapfile -t programs < <(xargs -d '\n' ls -1S -- <"$list")
if [ "${#programs[@]}" -ne "$(grep -c . "$list")" ]; then
  echo "run-shuffled: a program named in $list is missing" >&2
  exit 1
fi
# The same leak suppressions as the asan test preset gives ctest.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
logs="build/$preset/shuffle-logs"
mkdir -p "$logs"
echo "run-shuffled: ${#programs[@]} programs, seed $seed"

shuffle_one() {
  local program=$1 name log
  name=$(basename "$program")
  log="$PWD/$logs/$name.log"
  # As under ctest: started in the program's folder, with its helper programs beside it.
  if (cd "$(dirname "$program")" && KX_TEST_HELPERS="$(dirname "$program")" \
      timeout -k 10 1200 "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$log" 2>&1); then
    echo "--- $name: $(grep -E '^\[  PASSED  \]' "$log" | tail -n 1)"
  else
    echo "--- $name: FAILED in shuffled order (seed $seed):"
    # The summary at the end names each failed test once (without its time).
    grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | grep -v ' ms)$' || tail -n 40 "$log"
    echo "    again: KX_TEST_HELPERS=$(dirname "$program") $program --gtest_shuffle --gtest_random_seed=$seed"
    return 1
  fi
}

run_all "$(nproc)" shuffle_one "${programs[@]}"
