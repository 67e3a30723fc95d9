// The sounds of the toolkit's controls and message boxes, by index into a fixed table of wave
// files, and the process-wide switch that lets controls click.
#pragma once

#include "platform/base/CString.h"

constexpr int kSoundCount = 22;
constexpr int kClickSound = 11;
constexpr int kNoSound = -1;

// Entries 0 to 17 are files of the sounds folder, 18 to 21 full paths. An index outside the
// table is a caller's fault: reported, and empty.
CString getSoundPath(int index);
// Plays the entry without waiting; nothing for kNoSound, for an index outside the table
// (reported) or while the debug switch "SilentMode" is on.
void playSound(int index);
void setClickSound(bool on);  // off at start
void playClickSound();        // the click while the switch is on
