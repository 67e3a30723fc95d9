#!/usr/bin/env bash
# The demo as a newcomer runs it, for CI: scripts/demo.sh building into a build folder that holds
# nothing yet, onto a fresh device. Fails when the demo's exit code is not 0, or when the device
# tree it prints lacks one of the program's files (the main feature's files and the runtime that
# the CAB installs), each of its size.
#
#   scripts/ci-demo.sh BUILD_FOLDER      (it must not exist yet)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
build=$1
if [ -e "$build" ]; then
  echo "ci-demo: $build exists; the demo is run from a build folder that holds nothing yet" >&2
  exit 2
fi
device=$(mktemp -d)
output=$(mktemp)
trap 'rm -rf "$device" "$output"' EXIT

start=$(date +%s)
status=0
scripts/demo.sh "$device" "$build" 2>&1 | tee "$output" || status=$?
echo "ci-demo: the demo ended with status $status after $(($(date +%s) - start)) s"
[ "$status" -eq 0 ] || exit 1

# The tree as the demo printed it: "path  (N bytes)" for each file.
tree=$(sed -n '/^=== Device tree/,/^=== Registry/p' "$output")
missing=0
expect() { # DEVICE_PATH SOURCE_FILE
  local line
  line="$1  ($(stat -c %s "$2") bytes)"
  if ! grep -qxF "$line" <<<"$tree"; then
    echo "ci-demo: the device tree lacks \"$line\"" >&2
    missing=1
  fi
}
sample=samples/survey-pad
while IFS= read -r file; do
  expect "Program Files/Survey Pad/${file#"$sample/files/main/"}" "$file"
done < <(find "$sample/files/main" -type f | LC_ALL=C sort)
expect "Windows/SurveyRuntime/srtlib.dll" "$sample/redist/cab/SRTLIB.001"
[ "$missing" -eq 0 ] || exit 1
echo "ci-demo: the device holds the program's files"
