// Events of this process: a flag that threads set and wait for with WaitForSingleObject. A
// manual-reset event stays set until ResetEvent and releases every waiter; an auto-reset event
// releases one waiter and is clear again. Events have no names here: each is its own process's,
// reached only through its handle. Close the handle with CloseHandle.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// A new event, set at once when `initialState` is true. A non-empty name fails with
// ERROR_NOT_SUPPORTED (events are not shared between processes); security is not used.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);

// Sets or clears the event; FALSE with ERROR_INVALID_HANDLE for a handle that names no event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
