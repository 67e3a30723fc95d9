// Why a run failed, in the words of the step that saw it fail: the program writes it on standard
// error before its exit code, so that whoever started the run learns the cause without the log.
// The first reason of a run is kept: later failures are mostly consequences of it. Any thread may
// record one.
#pragma once

#include "platform/base/CString.h"

// Formats like LogPrintf, writes the line to the log and keeps it as the run's failure reason
// unless one is kept already.
void LogFailureReason(const WCHAR* format, ...);
// Keeps the text as the run's failure reason unless one is kept already; the caller has logged it
// in its own form.
void keepFailureReason(const CString& text);
// The kept reason; empty while nothing failed.
CString getFailureReason();
// Forgets the kept reason (a run that starts anew in the same process).
void clearFailureReason();
