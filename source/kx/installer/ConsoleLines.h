// The lines a run writes to standard output for whoever started it, and the exit code's line on
// standard error.
#pragma once

#include <cstdint>
#include <string>

// The device's local time as "hh:mm:ss AM" (12-hour clock), whatever the host's locale.
std::string localClockText();
// Writes the text to standard output at once.
void writeConsoleLine(const std::string& text);
// "Exit code %d (0x%08X)" to the log and to standard error.
void reportExitCode(std::int32_t code);
