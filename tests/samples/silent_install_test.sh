#!/usr/bin/env bash
# The sample's installer run as a user runs it: "SurveyPad silent_mode" on a fresh emulated
# device. The run ends with 0 and its console line; the program folder holds the sample's files
# byte for byte and nothing else but the run's records; the registry store holds the sample's
# values; the runtime came through the CAB installer; "InstalledLog.xml" is well-formed for
# xmllint and names the product and the Danish language of a silent run.
#
#   silent_install_test.sh INSTALLER SAMPLE_FOLDER
set -euo pipefail
installer=$1
sample=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-sample-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
device=$scratch/device
mkdir -p "$device/Windows/Start Menu/Programs" # a handheld comes with its start menu

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

status=0
KX_DEVICE_ROOT=$device "$installer" silent_mode >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status; standard error: $(cat "$scratch/err")"
grep -Eqx '\[[0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M\] Installation done correctly\.' "$scratch/out" ||
  fail "no closing line on standard output: $(cat "$scratch/out")"

# Installed file, then the sample file it must equal.
expected=(
  SurveyPad.exe files/main/SurveyPad.exe
  SurveyPad.ini files/main/SurveyPad.ini
  Data/demo.spj files/main/Data/demo.spj
  Data/geoid.bin files/main/Data/geoid.bin
  Templates/line.tpl files/main/Templates/line.tpl
  Templates/point.tpl files/main/Templates/point.tpl
  Tools/GridCheck.exe files/tool/GridCheck.exe
  Tools/grids.csv files/tool/grids.csv
  Lang/SurveyPad_1030.lng files/lang-da/SurveyPad_1030.lng
  Help/GridCheck.htm files/help/GridCheck.htm
  Help/SurveyPad.htm files/help/SurveyPad.htm
)
program="$device/Program Files/Survey Pad"
allowed=$'Data/first-run.txt\n_config.xml\n_install.xml'
for ((i = 0; i < ${#expected[@]}; i += 2)); do
  cmp -s "$program/${expected[i]}" "$sample/${expected[i + 1]}" || fail "${expected[i]} differs from the sample's file"
  allowed+=$'\n'${expected[i]}
done
extra=$(comm -23 <(cd "$program" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort) \
  <(LC_ALL=C sort <<<"$allowed"))
[ -z "$extra" ] || fail "files the sample does not have: $extra"
[ "$(cat "$program/Data/first-run.txt" 2>/dev/null)" = "Survey Pad 1.0.0 installed in language 1030" ] ||
  fail "the custom action's note is missing or wrong"
cmp -s "$device/Windows/SurveyRuntime/srtlib.dll" "$sample/redist/cab/SRTLIB.001" ||
  fail "the runtime's library was not installed from its CAB"
[ -f "$device/Windows/Start Menu/Programs/Survey Pad.lnk" ] || fail "no shortcut in the start menu"

# registry_has SECTION LINE: the store's section holds the value line.
registry_has() {
  # Through the environment: awk's -v would read the store's doubled backslashes as escapes.
  section="[$1]" line="$2" awk '
    BEGIN { section = ENVIRON["section"]; line = ENVIRON["line"] }
    $0 == section { inside = 1; next }
    /^\[/ { inside = 0 }
    inside && $0 == line { found = 1 }
    END { exit !found }' "$device/.device/registry.reg"
}
product='HKEY_LOCAL_MACHINE\Software\Northfield\Survey Pad'
# The folder token expands to the storage's program folder joined with "/" to the product's folder.
registry_has "$product" '"InstallFolder"=sz:"\\Program Files/Survey Pad"' || fail "InstallFolder is not in the registry"
registry_has "$product" '"Version"=sz:"1.0.0"' || fail "Version is not in the registry"
registry_has "$product" '"AutoSaveMinutes"=dword:00000005' || fail "AutoSaveMinutes is not in the registry"
registry_has 'HKEY_CLASSES_ROOT\.spj' '@=sz:"SurveyPad.Project.spj"' || fail "the file association is not in the registry"

log=$(find "$device" -path "$device/.device" -prune -o -name InstalledLog.xml -print | head -n 1)
if [ -z "$log" ]; then
  fail "no InstalledLog.xml"
else
  xmllint --noout "$log" || fail "InstalledLog.xml is not well-formed"
  [ "$(xmllint --xpath 'string(/data/InstalledProgramName)' "$log")" = "Survey Pad" ] ||
    fail "InstalledLog.xml names another program"
  [ "$(xmllint --xpath 'string(/data/Language/LocaleId)' "$log")" = 1030 ] ||
    fail "InstalledLog.xml names another language"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed; the run's output:" >&2
  cat "$scratch/out" "$scratch/err" >&2
  exit 1
fi
echo "the sample installed as it is"
