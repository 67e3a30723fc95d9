// Handles of every kind (files, searches, file mappings, processes, threads, events).
#pragma once

#include "platform/base/WinTypes.h"

// Closes a handle of any kind: FALSE with ERROR_INVALID_HANDLE when it is not open.
BOOL CloseHandle(HANDLE handle);
