# shellcheck shell=bash
# Shell functions shared by the test scripts (sourced, not run).

# run_all JOBS FUNCTION ITEMS...: calls FUNCTION ITEM for every item, at most JOBS at a time, each
# in the background; fails when any call fails, after all of them have ended.
run_all() {
  local jobs=$1 fn=$2 failed=0 running=0 item
  shift 2
  for item in "$@"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
    "$fn" "$item" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  return "$failed"
}

# executables DIR PATTERN: the executable files of DIR matching PATTERN, one a line.
executables() {
  local file
  for file in "$1"/$2; do
    [ -f "$file" ] && [ -x "$file" ] && echo "$file"
  done
  return 0
}
