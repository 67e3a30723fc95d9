// The lines a run writes to standard output for whoever started it, and on standard error the
// reason of a failure and the exit code's line, also when the program crashes (the main thread's
// crash guard).
#pragma once

#include <cstdint>
#include <functional>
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
// "Exit code %d (0x%08X)" to the log and to standard error. A run that recorded no code (a plain
// wizard run that ended) says so in the log's line, as the status is then 0 whatever it did.
void reportExitCode(std::int32_t code, bool recorded = true);
// A run that cannot start on its device: the failure line on standard output, the reason and the
// exit code's line on standard error, and nothing in the log, which lies on the device too.
void reportRunWithoutDevice(const std::string& reason, std::int32_t code);
// The same line as the process ends after a crash, on the crashed thread (possibly inside the
// signal handler): formatted in a buffer of its own, the log flushed, standard error written
// without stdio.
void reportCrashExitCode(DWORD code);

// Runs the program's body inside the crash guard of the main thread, with reportCrashExitCode as
// what a crash says before the process ends. The body's exit code; CRASH_CODE_CPP_EXCEPTION when
// a C++ exception escaped it (logged as a crash, an allocation failure named as such).
int runGuardedMain(const std::function<int()>& body);
