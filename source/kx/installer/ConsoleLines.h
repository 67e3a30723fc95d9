// The lines a run writes to standard output for whoever started it, and on standard error the
// reason of a failure and the exit code's line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/CString.h"

// The device's local time as "hh:mm:ss AM" (12-hour clock), whatever the host's locale.
std::string localClockText();
// Writes the text to standard output at once.
void writeConsoleLine(const std::string& text);
// Why a run stops without a message box: to the log, and kept as the run's failure reason.
void reportRunFailure(const CString& text);
// The run's failure reason, when one was kept, as one line on standard error.
void reportFailureReason();
// "Exit code %d (0x%08X)" to the log and to standard error.
void reportExitCode(std::int32_t code);
