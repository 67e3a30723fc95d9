// Crashes of the process: the fatal signals become the device's exception codes, a filter
// installed by the application sees each crash, and the process then ends with the code as its
// exit code (platform/os/process/ProcessExit.h: the status is the code's low byte).
//
//   SIGSEGV, SIGBUS        0xC0000005 access violation
//   SIGSEGV at the stack's guard (the thread ran out of stack)
//                          0xC00000FD stack overflow
//   SIGFPE                 0xC0000094 integer divide by zero (also a SIGFPE sent by kill),
//                          0xC0000095 integer overflow, 0xC000008E..0xC0000093 the
//                          floating-point faults
//   SIGILL                 0xC000001D illegal instruction
//   SIGABRT (abort())      0x40000015 fatal application exit
//
// The handlers run on an alternate signal stack, so that a thread that ran out of stack still
// reaches the filter. Each thread needs its own alternate stack: the thread that installs the
// filter gets one, every other thread calls ensureAltStackForThisThread() when it starts. A thread
// without one still ends the process on a stack overflow, but by the signal itself, unfiltered.
#pragma once

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace platform {

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
constexpr DWORD EXCEPTION_FLT_STACK_CHECK = 0xC0000092u;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
constexpr DWORD EXCEPTION_FATAL_APP_EXIT = 0x40000015u;

// What the filter learns of a crash.
struct CrashInfo {
    DWORD code;           // one of the exception codes above
    DWORD threadId;       // kernel id of the crashing thread, as GetCurrentThreadId gives it
    const void* address;  // the faulting address (memory faults) or instruction, else null
};

// Called on the crashing thread, on its alternate stack, with other signals still arriving.
// It may log best-effort and may end the process itself (with exit or _exit and a code of its
// choosing); when it returns, the process ends at once with the crash's code. A crash inside the
// filter on the same thread ends the process at once with the new crash's code. Another thread
// that crashes meanwhile calls the filter as well: the filter serialises itself.
using CrashFilter = void (*)(const CrashInfo& crash);

// Installs the filter (null: none, crashes end the process with their code unfiltered). The
// first call installs the signal handlers and gives the calling thread its alternate stack.
// False when a handler or the stack could not be set up.
bool setCrashFilter(CrashFilter filter);

// Gives the calling thread an alternate signal stack when it has none (idempotent); the stack is
// released when the thread ends. False when it could not be allocated.
bool ensureAltStackForThisThread();

// Writes the bytes to standard error with the system call alone (no stdio, no lock, no
// allocation), so that a crash filter can say why the process ends even when the crash happened
// inside stdio or the allocator.
void writeCrashText(const char* text, size_t length);

// The exception code of a signal with its sender's code (si_code) and the faulting address;
// stackOverflow says that the fault hit the thread's stack guard. 0 for a signal that is no crash.
DWORD exceptionCodeForSignal(int signal, int signalCode, bool stackOverflow);

}  // namespace platform
