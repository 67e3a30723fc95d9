#!/usr/bin/env bash
# The demo as a newcomer runs it, for CI: scripts/demo.sh building into a build folder that holds
# nothing yet, onto a fresh device. Fails when the demo's exit code is not 0, or when the device
# tree it prints lacks one of the program's files (the main feature's files and the runtime that
# the CAB installs), each of its size; then runs the demo through the wizard, which must keep the
# nine pages README shows, the destination's with the space available.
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
wizard_device=$(mktemp -d)
output=$(mktemp)
trap 'rm -rf "$device" "$wizard_device" "$output"' EXIT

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

# The demo through the wizard, into the same build folder: it keeps the nine pages README shows
# (the new-version page from the update location the demo serves, the installation page while it
# runs), and the destination page's picture shows the space available.
status=0
scripts/demo.sh --wizard "$wizard_device" "$build" >"$output" 2>&1 || status=$?
echo "ci-demo: the wizard demo ended with status $status"
if [ "$status" -ne 0 ]; then
  cat "$output"
  exit 1
fi
pages=$build/demo-wizard-pages
kept=$(find "$pages" -maxdepth 1 -name '*.png' -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
expected="01_prerequisites.png 02_newversion.png 03_welcome.png 04_licence.png 05_destination.png 06_features.png"
expected+=" 07_custom1.png 08_installation.png 09_end.png "
if [ "$kept" != "$expected" ]; then
  echo "ci-demo: the wizard demo kept [$kept], not [$expected]" >&2
  exit 1
fi
# The space figure's control on the destination page (page 7, control 1065) shows text: an empty
# control is one colour.
mkdir -p "$wizard_device/scratch/.device"
crop=$(KX_DEVICE_ROOT=$wizard_device/scratch DISPLAY='' "$build/tools/live_wizard_positions" 2>/dev/null |
  awk '$1 == 7 && $2 == 1065 { printf "%dx%d+%d+%d", $7, $8, $5, $6; exit }')
colours=$(convert "$pages/05_destination.png" -crop "${crop:-0x0+0+0}" +repage -format %k info: 2>/dev/null || echo 0)
if [ -z "$crop" ] || [ "${colours:-0}" -le 4 ]; then
  echo "ci-demo: the destination page's picture shows no space available (control at ${crop:-nowhere}, $colours colours)" >&2
  exit 1
fi
echo "ci-demo: the wizard demo kept the nine pages, the destination's with its space"
