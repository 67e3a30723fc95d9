#!/usr/bin/env bash
# Installs a product through the wizard of its installer as a person would: the installer runs on
# the device named by KX_DEVICE_ROOT with its live view on $DISPLAY, and xdotool taps the view.
#
#   live-wizard.sh --positions PROGRAM [--pace MS] [--pictures FOLDER] [--language KEY]
#                  INSTALLER [WORD...]
#
# PROGRAM is live_wizard_positions, which says where each page's controls lie on the device's
# screen. The driver follows the page the run's log names ("Wizard page N shown"), not a count of
# taps: on the prerequisites page it picks the language whose name starts with KEY (default "d",
# Dansk) in the list; on the new-version page it keeps the current version; on the licence page it
# accepts; every page then gets Next until the log names another (the installation page moves on by
# itself), and the end page gets Finish. The destination page's picture waits for the space its
# scan finds. A message box is answered with Enter (its first button).
# With --pace each tap waits that long first; with --pictures each page and box is saved there as
# a PNG ("01_prerequisites.png", ...). It prints each step and ends with the installer's status; 124
# when a page or the run stays put for two minutes (the installer is then killed).
set -euo pipefail

positions_program=""
pace_ms=0
pictures=""
language_key=d
while [ $# -gt 0 ]; do
  case $1 in
    --positions) positions_program=$2; shift 2 ;;
    --pace) pace_ms=$2; shift 2 ;;
    --pictures) pictures=$2; shift 2 ;;
    --language) language_key=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "live-wizard: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ -z "$positions_program" ] || [ $# -lt 1 ]; then
  echo "usage: $0 --positions PROGRAM [--pace MS] [--pictures FOLDER] [--language KEY] INSTALLER [WORD...]" >&2
  exit 2
fi
case $pace_ms in '' | *[!0-9]*) echo "live-wizard: --pace takes milliseconds" >&2; exit 2 ;; esac
installer=$1
shift
: "${DISPLAY:?live-wizard: DISPLAY names no display}"
: "${KX_DEVICE_ROOT:?live-wizard: KX_DEVICE_ROOT names no device}"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "live-wizard: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
[ -z "$pictures" ] || mkdir -p "$pictures"

stall_seconds=120
work=$(mktemp -d)
installer_pid=""
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  if [ -n "$installer_pid" ] && kill -0 "$installer_pid" 2>/dev/null; then kill -9 "$installer_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The controls' places on this device's screen, found on a scratch device of the same profile so
# that the device itself is not touched.
mkdir -p "$work/device/.device"
if [ -f "$KX_DEVICE_ROOT/.device/profile.ini" ]; then cp "$KX_DEVICE_ROOT/.device/profile.ini" "$work/device/.device/"; fi
if ! KX_DEVICE_ROOT=$work/device DISPLAY='' "$positions_program" >"$work/positions" 2>"$work/positions.err"; then
  echo "live-wizard: the controls' places were not found:" >&2
  cat "$work/positions.err" >&2
  exit 2
fi
# "X Y" of a page's control (its centre); empty when the page has no such control.
place() { awk -v page="$1" -v control="$2" '$1 == page && $2 == control { print $3, $4; exit }' "$work/positions"; }
# The grey level convert measures (its arguments after the crop) in the view's area CROP
# ("WxH+X+Y"); 0 when the view cannot be read.
# shellcheck disable=SC2317 # called through within_10s
measure_view() {
  local crop=$1
  shift
  import -window "$window" png:- 2>/dev/null |
    convert - -crop "$crop" +repage -colorspace gray "$@" info: 2>/dev/null || echo 0
}
# Whether the left half of a page's control shows text now: the text is light, an empty field and
# the page's background around it (a picture of its own) are dark.
# shellcheck disable=SC2317 # called through within_10s
shows_text() {
  local crop light
  crop=$(awk -v page="$1" -v control="$2" '$1 == page && $2 == control {
    printf "%dx%d+%d+%d", $7 / 2 - 4, $8 - 8, $5 + 4, $6 + 4; exit }' "$work/positions")
  [ -n "$crop" ] || return 1
  light=$(measure_view "$crop" -threshold 60% -format '%[fx:int(mean*w*h)]')
  [ "${light:-0}" -gt 20 ]
}
# Whether a combo box's dropped list shows under the control now: the list is light where the page
# below the control is dark.
# shellcheck disable=SC2317 # called through within_10s
list_shows() {
  local crop light
  crop=$(awk -v page="$1" -v control="$2" '$1 == page && $2 == control {
    printf "%dx%d+%d+%d", $7 / 2, 16, $5 + 4, $6 + $8 + 4; exit }' "$work/positions")
  [ -n "$crop" ] || return 1
  light=$(measure_view "$crop" -format '%[fx:int(mean*100)]')
  [ "${light:-0}" -gt 25 ]
}
# shellcheck disable=SC2317 # called through within_10s
list_closed() { ! list_shows "$@"; }

# Runs the command every 0.1 s until it succeeds, at most 10 s; false when it never did.
within_10s() {
  local waited=0
  until "$@"; do
    [ "$waited" -lt 100 ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

now_ms() { date +%s%3N; }
pause() { [ "$pace_ms" -eq 0 ] || sleep "$(awk -v ms="$pace_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"; }
page_name() {
  case $1 in
    2) echo prerequisites ;; 3) echo newversion ;; 4) echo welcome ;; 5) echo licence ;;
    7) echo destination ;; 9) echo features ;; 11) echo installation ;; 12) echo end ;;
    1[3-9] | 2[0-2]) echo "custom$(($1 - 12))" ;;
    *) echo "page$1" ;;
  esac
}

marker=$work/marker
touch "$marker"
"$installer" "$@" >"$work/out" 2>&1 &
installer_pid=$!
log_folder=$(dirname "$installer")
log_pattern="$(basename "$installer")*.log.txt"
log=""
window=""

pictures_taken=0
picture() { # NAME: the view as it is now
  [ -n "$pictures" ] || return 0
  sleep 0.3 # the view draws the screen every 30 ms; the page paints on its own first
  pictures_taken=$((pictures_taken + 1))
  local file
  file=$(printf '%s/%02d_%s.png' "$pictures" "$pictures_taken" "$1")
  import -window "$window" "$file" 2>/dev/null || echo "live-wizard: no picture $file" >&2
}
tap() { # PAGE CONTROL WHAT
  local xy
  xy=$(place "$1" "$2")
  if [ -z "$xy" ]; then
    echo "live-wizard: page $1 has no control $2" >&2
    return 1
  fi
  echo "page $(page_name "$1"): $3"
  # The window goes when the installer ends, which may be between the loop's check and the tap: a
  # tap that finds no window is no failure, the loop then sees the installer gone.
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove --window "$window" $xy click 1 2>/dev/null || true
}
key() { xdotool key --window "$window" "$@" 2>/dev/null || true; }

# Ends the driver with STATUS; a failed run first shows what the installer printed.
printed() {
  if [ "$1" -ne 0 ] && [ -s "$work/out" ]; then
    echo "live-wizard: what the installer printed:" >&2
    cat "$work/out" >&2
  fi
  exit "$1"
}

shown=""
boxes_answered=0
last_tap=0
last_change=$(now_ms)
while kill -0 "$installer_pid" 2>/dev/null; do
  if [ -z "$log" ]; then
    log=$(find "$log_folder" -maxdepth 1 -name "$log_pattern" -newer "$marker" | head -n 1 || true)
  fi
  if [ -z "$window" ]; then
    window=$(xdotool search --name '^KX device$' 2>/dev/null | head -n 1 || true)
  fi
  if [ $(($(now_ms) - last_change)) -gt $((stall_seconds * 1000)) ]; then
    echo "live-wizard: nothing changed for $stall_seconds s on page $(page_name "${shown:-0}")" >&2
    # Where each of the installer's threads waits, for whoever reads why it stalled.
    for task in /proc/"$installer_pid"/task/*; do
      [ -d "$task" ] || continue
      echo "live-wizard: thread ${task##*/} $(cat "$task/comm" 2>/dev/null): waits in" \
        "$(cat "$task/wchan" 2>/dev/null), system call $(cut -d' ' -f1 "$task/syscall" 2>/dev/null)" >&2
    done
    kill -9 "$installer_pid" 2>/dev/null || true
    wait "$installer_pid" 2>/dev/null || true
    printed 124
  fi
  if [ -z "$log" ] || [ -z "$window" ]; then
    sleep 0.1
    continue
  fi
  boxes=$(grep -ac '\[messageBoxWithFiltering\] User message' "$log" || true)
  if [ "$boxes" -gt "$boxes_answered" ]; then
    boxes_answered=$boxes
    last_change=$(now_ms)
    picture box
    pause
    echo "box: $(grep -a '\[messageBoxWithFiltering\] User message' "$log" | tail -n 1 | sed 's/.*User message\. //'): Enter"
    key Return
    continue
  fi
  page=$(grep -a 'Wizard page [0-9]* shown' "$log" | tail -n 1 | sed 's/.*Wizard page \([0-9]*\) shown.*/\1/' || true)
  if [ -z "$page" ]; then
    sleep 0.1
    continue
  fi
  if [ "$page" != "$shown" ]; then
    shown=$page
    last_change=$(now_ms)
    # The destination page is kept once it shows the space its scan found.
    [ "$page" != 7 ] || within_10s shows_text 7 1065 || true
    picture "$(page_name "$page")"
    case $page in
      2) # The language list is filled once the checks are done (its field then shows the current
        # language); it opens with a tap, and a key picks the entry that starts with it.
        if ! within_10s shows_text 2 1090; then
          pause
          echo "page prerequisites: no language list"
        else
          pause
          # The keys are typed once the list shows, and Next, which lies under the list, is tapped
          # once it has closed: a busy run shows it late, and a tap on it would choose another
          # entry (10 s at most each).
          tap 2 1090 "language list" || true
          within_10s list_shows 2 1090 || true
          echo "page prerequisites: language $language_key"
          key "$language_key" Return
          within_10s list_closed 2 1090 || true
        fi ;;
      # A choice is tapped once the view shows it, as a person would: a tap that comes before the
      # page has taken its first messages can be lost on a slow run.
      3) within_10s shows_text 3 1083 || true; pause; tap 3 1083 "keep the current version" ;;
      5) within_10s shows_text 5 1027 || true; pause; tap 5 1027 "accept" ;;
    esac
    last_tap=0
  fi
  [ "$page" != 11 ] || { sleep 0.1; continue; } # the installation page moves on by itself
  # Next (Finish on the end page) until the log names another page or the run ends: a page whose
  # checks still run keeps its Next disabled, and the tap is given again.
  if [ $(($(now_ms) - last_tap)) -ge 1500 ]; then
    [ "$last_tap" -ne 0 ] || pause
    if [ "$page" = 12 ]; then
      tap 12 1009 finish
    else
      tap "$page" 1009 next
    fi
    last_tap=$(now_ms)
  fi
  sleep 0.1
done
status=0
wait "$installer_pid" || status=$?
installer_pid=""
echo "installer ended with status $status"
printed "$status"
