#!/usr/bin/env bash
# The demo: builds the installer of the bundled sample product (Survey Pad), installs it silently
# onto a fresh emulated device and shows what the installation left there.
#
#   scripts/demo.sh [--wizard] [DEVICE_FOLDER [BUILD_FOLDER]]    (defaults ./device and build/default)
#
# Options may stand anywhere among the folders; --help prints the usage, and any other argument
# beginning with "-" is refused with it ("--" before a folder whose name begins with "-").
# With --wizard the install goes through the wizard instead, tapped at a person's pace in the
# device's live view on $DISPLAY (on an Xvfb of the demo's own when no display is named), with the
# sample's update location served on loopback, each page kept as a PNG in
# BUILD_FOLDER/demo-wizard-pages/.
#
# The device folder is made anew. An existing one is removed only when it is an emulated device
# (it holds ".device/") or empty; any other folder is left alone and the demo stops. The programs
# are built with the preset default into the build folder (the preset's own unless named).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: $0 [--wizard] [DEVICE_FOLDER [BUILD_FOLDER]]    (defaults ./device and build/default)"
  echo "  --wizard  install through the wizard, tapped in the device's live view"
  echo "  --help    this text"
}
# Options may stand anywhere; every other argument is a folder. A word beginning with "-" is never
# taken for a folder: "--" ends the options, for a folder whose name begins with "-".
wizard=0
folders=()
options_done=0
for argument in "$@"; do
  if [ "$options_done" -eq 0 ]; then
    case $argument in
      --) options_done=1; continue ;;
      --wizard) wizard=1; continue ;;
      --help | -h) usage; exit 0 ;;
      -*) echo "demo: unknown option $argument" >&2; usage >&2; exit 2 ;;
    esac
  fi
  folders+=("$argument")
done
if [ "${#folders[@]}" -gt 2 ]; then
  echo "demo: at most two folders, the device's and the build's" >&2
  usage >&2
  exit 2
fi
device=${folders[0]:-./device}
build=${folders[1]:-$repo/build/default}
# Both are named from the caller's folder; the script works from the repository's.
case $device in /*) ;; *) device=$PWD/$device ;; esac
case $build in /*) ;; *) build=$PWD/$build ;; esac

say() { printf '\n=== %s\n' "$*"; }

# The device folder first: nothing is built for a run that cannot go on.
if [ -e "$device" ] && [ ! -d "$device" ]; then
  echo "demo: $device is not a folder; give another device folder" >&2
  exit 1
fi
if [ -d "$device" ] && [ -n "$(ls -A "$device")" ] && [ ! -d "$device/.device" ]; then
  echo "demo: $device holds files but is no emulated device (no .device/ in it); it is left alone" >&2
  exit 1
fi

cd "$repo"
say "Packages"
scripts/install-deps.sh

say "Building the setup program, the payload builder and the sample's installer (preset default, in $build)"
cmake --preset default -B "$build" >/dev/null
targets=(setup payload_builder sample_survey_pad)
[ "$wizard" -eq 0 ] || targets+=(live_wizard_positions)
cmake --build "$build" --target "${targets[@]}"
out=$build/samples/survey-pad
installer=$out/SurveyPad

rm -rf "$device"
mkdir -p "$device/Windows/Start Menu/Programs" # a handheld comes with its start menu
device=$(cd "$device" && pwd)
export KX_DEVICE_ROOT=$device

marker=$(mktemp)
xvfb_pid=""
server_pid=""
driver=""
# The tapping driver runs in the background, where an interrupt does not reach it: it is ended here
# (its own exit ends the installer).
trap 'rm -f "$marker"; [ -z "$driver" ] || kill "$driver" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true' EXIT
strip_columns() { sed -u 's/^[^;]*; [^;]*; /  | /'; } # each log line without its time and thread
find_log() { find "$out" -maxdepth 1 -name 'SurveyPad*.log.txt' -newer "$marker" | head -n 1; }
log=""

if [ "$wizard" -eq 1 ]; then
  say "Installing Survey Pad through the wizard onto $device"
  if [ -z "${DISPLAY:-}" ]; then
    # An X server of the demo's own, on a display number it picks itself.
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.05; done
    [ -s "$number_file" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$number_file")
    export DISPLAY
    rm -f "$number_file"
    echo "(no display named: the wizard runs on an Xvfb of its own, $DISPLAY; its pages are kept as pictures)"
  fi
  # The sample's update location, served on loopback as the tests serve it: the bulletin offers a
  # newer version, so the new-version page shows. The server holds each package half sent until it
  # hears "release", which the demo says once the installation page is kept as a picture: the page
  # is seen while the download runs (else it shows for a fraction of a second).
  coproc server { exec python3 tests/httpserver/http_test_server.py --files "$out/update"; }
  # shellcheck disable=SC2154 # the coproc sets server_PID
  server_pid=$server_PID
  exec {release_fd}>&"${server[1]}"
  port=""
  read -r -t 10 port <&"${server[0]}" || true
  case $port in '' | *[!0-9]*) echo "demo: the update location could not be served" >&2; exit 1 ;; esac
  bulletin=http://127.0.0.1:$port/heldfiles/bulletin.xml
  pages=$build/demo-wizard-pages
  rm -rf "$pages"
  echo "(the update location $bulletin serves $out/update)"
  echo "\$ DISPLAY=$DISPLAY KX_DEVICE_ROOT=$device $installer override_live_update_url $bulletin"
  echo "(tapped by scripts/live-wizard.sh; each page is kept in $pages)"
  status=0
  scripts/live-wizard.sh --positions "$build/tools/live_wizard_positions" --pace 1200 --pictures "$pages" \
    "$installer" override_live_update_url "$bulletin" &
  driver=$!
  # Each "release" lets go the packages asked for until then; from the installation page's picture
  # on (or after two minutes, should it never come), one every half second until the run ends.
  released=0
  start=$(date +%s)
  while kill -0 "$driver" 2>/dev/null; do
    if [ "$released" -eq 0 ] && { compgen -G "$pages/*_installation.png" >/dev/null || [ $(($(date +%s) - start)) -ge 120 ]; }; then
      released=1
    fi
    [ "$released" -eq 0 ] || echo release 1>&"$release_fd" || true
    sleep 0.5
  done
  wait "$driver" || status=$?
  driver=""
  log=$(find_log)
  echo "Pages kept:"
  find "$pages" -maxdepth 1 -name '*.png' -printf '  %f\n' 2>/dev/null | LC_ALL=C sort
else
  say "Installing Survey Pad silently onto $device"
  echo "\$ KX_DEVICE_ROOT=$device $installer silent_mode"
  # The run's log lies beside the installer; its lines are shown as they come.
  "$installer" silent_mode &
  pid=$!
  while [ -z "$log" ] && kill -0 "$pid" 2>/dev/null; do
    log=$(find_log)
    [ -n "$log" ] || sleep 0.05
  done
  if [ -n "$log" ]; then
    tail -n +1 -f --pid="$pid" "$log" | strip_columns
  fi
  status=0
  wait "$pid" || status=$?
  if [ -z "$log" ]; then # the run ended before its log was seen
    log=$(find_log)
    [ -z "$log" ] || strip_columns <"$log"
  fi
fi

say "Exit code"
echo "process status $status"
if [ -n "$log" ]; then
  grep -a 'Exit code' "$log" | sed 's/^[^;]*; [^;]*; //' || echo "(the log names no exit code)"
fi

say "Device tree (below $device, without the device's own state in .device/)"
(cd "$device" && find . -mindepth 1 -path ./.device -prune -o -type f -printf '%P  (%s bytes)\n' -o -printf '%P/\n' |
  LC_ALL=C sort)

say "Registry ($device/.device/registry.reg)"
if [ -f "$device/.device/registry.reg" ]; then cat "$device/.device/registry.reg"; else echo "(no values written)"; fi

say "Installed log"
installed=$(find "$device" -path "$device/.device" -prune -o -name InstalledLog.xml -print | head -n 1)
if [ -n "$installed" ]; then
  echo "${installed#"$device"}"
  xmllint --format "$installed"
else
  echo "(none written)"
fi

say "Run log"
echo "${log:-(no log written)}"
exit "$status"
