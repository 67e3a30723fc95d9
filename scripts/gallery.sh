#!/usr/bin/env bash
# The wizard's gallery: builds `wizard_gallery` and the sample's installer, and saves every page of
# the sample's install, change (a feature added), update, removal and download of the newer
# installer by taps on each screen type, one run of the program per screen, into a folder.
#
#   scripts/gallery.sh [FOLDER [BUILD_FOLDER]]    (defaults ./gallery and build/default)
#
# The pictures are named "wizard_WIDTHxHEIGHT_RUN_NN_PAGE.png" (RUN install, change, update,
# uninstall or download).
# KX_GALLERY_PACE=MS waits MS milliseconds before each tap and, where DISPLAY names a display,
# shows the device there as the runs go.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-./gallery}
build=${2:-$repo/build/default}
case $folder in /*) ;; *) folder=$PWD/$folder ;; esac
case $build in /*) ;; *) build=$PWD/$build ;; esac

cd "$repo"
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target wizard_gallery
mkdir -p "$folder"
pace=()
if [ -n "${KX_GALLERY_PACE:-}" ]; then
  pace=(--pace "$KX_GALLERY_PACE")
fi
for screen in 320x240 480x640 640x480 800x480; do
  echo "gallery: $screen"
  "$build/tools/wizard_gallery" "$screen" "$folder" "${pace[@]}" >/dev/null
done
echo "gallery: $(ls "$folder"/wizard_*.png | wc -l) pictures in $folder"
