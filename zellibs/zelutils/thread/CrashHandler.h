// What happens when code of the installer crashes: the crash filter logs the crash, collects the
// log file and the device's crash dump into a rotating dump folder below the log folder
// ("SupportInfo/Dumps/0" to "9", the number used last kept in "dumps.ini"), and decides whether
// the guard that saw the crash handles it.
#pragma once

#include "platform/base/CString.h"
#include "platform/os/process/CrashSignals.h"

// Answers of a crash filter.
constexpr int CRASH_CONTINUE_SEARCH = 0;  // the crash goes on to outer guards
constexpr int CRASH_EXECUTE_HANDLER = 1;  // the guard that asked handles it

// Exit codes of crash handling.
constexpr DWORD CRASH_EXIT_WORKER_THREAD = 0xBADE0000u;  // a worker thread crashed
constexpr DWORD CRASH_EXIT_NESTED_CRASH = 0xBADEE000u;   // a crash while another one is handled

// The code under which a C++ exception reaches a crash filter.
constexpr DWORD CRASH_CODE_CPP_EXCEPTION = 0xE06D7363u;

// The filter of a guarded block (CrashGuard). `crash` may be null; `file` and `line` name the
// guard. Logs the crash ("APPCRASH (...)", "STACKOVERFLOW at ..."), collects the crash data and
// returns CRASH_EXECUTE_HANDLER, or CRASH_CONTINUE_SEARCH with mode 1, for the floating-point
// stack check, for code 0 and while a debugger is attached. A crash while another one is being
// handled ends the process at once with CRASH_EXIT_NESTED_CRASH.
int CrashExceptionFilter(const platform::CrashInfo* crash, const char* file, int line, int mode);

// The filter of a worker thread's start guard: CRASH_CONTINUE_SEARCH for code 0 and for the
// floating-point stack check; CRASH_EXECUTE_HANDLER for any other crash, after which the caller
// ends the process with CRASH_EXIT_WORKER_THREAD. A crash of a second worker meanwhile ends the
// process at once with CRASH_EXIT_NESTED_CRASH.
int workerThreadCrashFilter(const platform::CrashInfo* crash);

// Collects the crash data into the next dump folder: a copy of the open log file and what the
// device's dump service "CaptureDumpFileOnDevice" (in "coredll.dll") writes. True when both the
// log and the dump were copied; every failure is logged with a line that begins "APPCRASH: ".
bool CaptureCrashDump();

// A string value (REG_SZ or REG_EXPAND_SZ) of a registry key, read with read access. False with
// empty text when the sub-key path is null or empty, the key cannot be opened, or the value is
// missing or of another type.
bool regReadString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, CString& value);

// Whether a debugger is attached to the process.
bool isDebuggerAttached();

// Hands the process's crashes to the crash guards of the crashing thread, and has a C++ exception
// that ends the process through std::terminate said in the log (logCaughtException) first.
// Called by every guard; the application may call it early at start-up. False when the platform
// could not set it up.
bool installCrashHandling();

// What the application says as the process ends after a crash its guards handled (its exit line),
// with the code the process ends with: the crash's code, or CRASH_EXIT_WORKER_THREAD. Called on
// the crashed thread, possibly inside the signal handler: it should write through preformatted
// buffers. Null: nothing is said.
using CrashExitReport = void (*)(DWORD code);
void setCrashExitReport(CrashExitReport report);
void reportCrashExit(DWORD code);

// Inside a catch block: logs why the C++ exception being handled was thrown, before the crash's
// lines: "OUT OF MEMORY: an allocation failed" for an allocation failure (std::bad_alloc and its
// kind, or a system error "not enough memory"), else "C++ exception: " and its text. Never throws.
void logCaughtException();
