#!/usr/bin/env bash
# Makes the Survey Pad installer from this folder.
#
#   make-installer.sh PAYLOAD_BUILDER OUTPUT_FOLDER [SETUP_PROGRAM]
#
# OUTPUT_FOLDER/payload/setup.kxres   the payload alone (what the tests open in-process)
# OUTPUT_FOLDER/pictures/             the installer's pictures that draw-pictures.py drew
# OUTPUT_FOLDER/update/               what the live-update location serves: the bulletin offering
#                                     1.1.0 (a changed main program; the tool no longer offered) and the new
#                                     main feature's package; with SETUP_PROGRAM also a newer installer
#                                     (version 1.2.0, "SurveyPad-1.2.0": a copy of the installer below)
# OUTPUT_FOLDER/SurveyPad             with SETUP_PROGRAM: the installer program with the payload
#                                     appended; the payload also carries the program itself as the
#                                     device installer, which becomes the installed maintenance copy
#
# The runtime's CAB is made here with gcab, the Lua scripts and the installer's Danish texts,
# which the installer reads as UTF-16 text, are converted, and draw-pictures.py draws the
# installer's pictures (into OUTPUT_FOLDER/pictures, again only when the script changed);
# everything made lands under OUTPUT_FOLDER. KX_LZMA_PRESET, when set, is the builder's LZMA preset (see payload_builder): the
# same format, made faster from a large program.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 PAYLOAD_BUILDER OUTPUT_FOLDER [SETUP_PROGRAM]" >&2
  exit 2
fi
builder=$1
out=$2
program=${3:-}
builder_options=()
[ -n "${KX_LZMA_PRESET:-}" ] && builder_options=(--lzma-preset "$KX_LZMA_PRESET")
sample=$(cd "$(dirname "$0")" && pwd)

for tool in gcab iconv objcopy python3; do
  command -v "$tool" >/dev/null || { echo "make-installer: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# The sample is staged beside what is made from it, so that the description's relative paths
# reach both.
staging=$out/staging
rm -rf "$staging"
mkdir -p "$staging" "$out/payload" "$out/update"
cp -R "$sample/data.xml" "$sample/installer-info.xml" "$sample/payload.txt" "$sample/files" "$sample/licence" \
  "$sample/update" "$staging/"

utf16() { # SOURCE TARGET: the text as UTF-16LE without a byte-order mark
  iconv -f UTF-8 -t UTF-16LE "$1" >"$2"
}

# The installer's translation table: UTF-16LE with a byte-order mark, lines ending in CR LF.
translation() { # SOURCE TARGET
  { printf '\xFF\xFE'; sed 's/$/\r/' "$1" | iconv -f UTF-8 -t UTF-16LE; } >"$2"
}

info=$staging/generated/redist-info/SurveyRuntime
setup=$staging/generated/redist-setup
mkdir -p "$info" "$setup" "$staging/generated/cab"
translation "$sample/translations/da.txt" "$staging/generated/Translation_1030.lng"
cp "$sample/redist/info/SurveyRuntime/RedistInfo.xml" "$info/"
utf16 "$sample/redist/info/SurveyRuntime/Check.lua" "$info/Check.lua"
utf16 "$sample/redist/setup/setup.lua" "$setup/setup.lua"
# gcab stores the names as given: the CAB's members are the file names alone.
(cd "$sample/redist/cab" && gcab -c -n "$setup/srtlib.cab" _setup.xml SRTLIB.001)
# The pictures take seconds to draw: they are drawn again only when the script is newer.
pictures=$out/pictures
if [ ! -e "$pictures/.drawn" ] || [ "$sample/draw-pictures.py" -nt "$pictures/.drawn" ]; then
  rm -rf "$pictures"
  python3 "$sample/draw-pictures.py" "$pictures"
  touch "$pictures/.drawn"
fi
cp -R "$pictures" "$staging/generated/pictures"

"$builder" "${builder_options[@]}" "$staging/payload.txt" "$out/payload/setup.kxres" >"$out/payload.log"

# Version 1.1.0 of the main feature: its new program file, its new version in the registry.
sed -e '/<Variable Type="ProgramVersion"/s/1\.0\.0/1.1.0/' -e '/<Feature Name="Main"/s/Version="1\.0\.0"/Version="1.1.0"/' \
  -e 's/OrigPath="files\\main\\SurveyPad\.exe"/OrigPath="update\\main\\SurveyPad.exe"/' \
  -e '/<Value Name="Version"/s/1\.0\.0/1.1.0/' "$staging/data.xml" >"$staging/data-1.1.0.xml"
printf 'project data-1.1.0.xml\npackage Feature/Main lzma\n  feature Feature/Main\n' >"$staging/update.txt"
package=$out/update/Feature_Main_1.1.0.kxf
"$builder" "${builder_options[@]}" --stream Feature/Main "$staging/update.txt" "$package"
digest=$(sha1sum "$package" | cut -d' ' -f1 | tr a-f A-F)
newer=""
rm -f "$out/update/SurveyPad-1.2.0"
if [ -n "$program" ]; then
  # The installer and its maintenance copy need no debugging information: without it the program
  # is a tenth of its size.
  objcopy --strip-debug "$program" "$staging/setup"
  # The program is the maintenance copy on every device platform the installer configuration
  # targets, whichever one the emulated device reports.
  device_platforms=$(sed -n 's/.*TargetPlatMask="\([^"]*\)".*/\1/p' "$sample/installer-info.xml")
  "$builder" "${builder_options[@]}" --program "$staging/setup" --program-platforms "$device_platforms" "$staging/payload.txt" "$out/SurveyPad" \
    >>"$out/payload.log"
  chmod +x "$out/SurveyPad"
  # The newer installer the bulletin offers is a whole installer of its own, for the same installer
  # configuration and device platforms.
  cp "$out/SurveyPad" "$out/update/SurveyPad-1.2.0"
  newer=" <Version Ver=\"1.2.0\">\n  <ReleaseNotes>Survey Pad 1.2.0 comes with a new installer.</ReleaseNotes>\n"
  newer+="  <FullInstaller prog-platform-mask=\"$device_platforms\" inst-platform=\"Controller\" inst-type=\"Full\""
  newer+=" url=\"SurveyPad-1.2.0\" size=\"$(stat -c %s "$out/update/SurveyPad-1.2.0")\"/>\n </Version>"
fi
# The bulletin is written last: it names what was made before it.
sed -e "s/@MAIN_SIZE@/$(stat -c %s "$package")/" -e "s/@MAIN_DIGEST@/$digest/" "$sample/update/bulletin.xml.in" |
  awk -v newer="$newer" '$0 == "@NEWER_INSTALLER@" { if (newer != "") printf "%s\n", newer; next } { print }' \
  >"$out/update/bulletin.xml"
