// The process log's writers and the assertion report. The Logger class behind them is in Logger.h.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/base/CString.h"

// Channel bits of a write: the log file and the debugger output. Every writer passes all of them.
constexpr unsigned LOG_CHANNEL_FILE = 0x1;
constexpr unsigned LOG_CHANNEL_DEBUGGER = 0x4;
constexpr unsigned LOG_CHANNELS_ALL = 0x7;

// The writers below leave the thread's last error as they found it, so that a failure can be
// logged before its cause is handed to the caller.

// Formats with the wide rules of CString::Format and writes one line to the log.
void LogPrintf(const WCHAR* format, ...);
// Formats narrow text, converts it with the device's default code page and writes one line.
void LogPrintfA(const char* format, ...);
// Writes what the log holds in memory to its file, where readers and a crashed run's successor
// find it (no sync to the storage medium).
void LogFlush();
// Path of the open log file; empty while none is open.
CString getLogFilePath();

// Narrow printf into a string. Texts up to 131071 bytes come out whole; a longer one is cut there.
void formatStringVA(std::string& out, const char* format, va_list args);
void formatStringA(std::string& out, const char* format, ...);

// Writes "DBGCHK <message> <file>:<line>" to the log and flushes it. Never stops the program.
void reportDbgChk(const char* file, int line, const char* message);
#define DBGCHK(message) reportDbgChk(__FILE__, __LINE__, (message))
