// The crash handler runs in signal context: it reads only atomics and thread-locals of trivial
// types, calls the filter, and leaves through _exit.
#include "platform/os/process/CrashSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "platform/base/HookSlot.h"
#include "platform/os/process/ProcessExit.h"

namespace platform {

namespace {

constexpr size_t kAltStackBytes = size_t {256} << 10;
// A fault this far below the lowest usable stack address, or a page above it, is taken as the
// thread running out of stack: frames larger than the guard skip past it.
constexpr std::uintptr_t kGuardZoneBytes = std::uintptr_t {1} << 20;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

HookSlot<void(const CrashInfo&)> gFilter;

// Read by the handler: plain thread-locals, constant-initialised, so no lazy set-up runs there.
thread_local std::uintptr_t tStackLow = 0;
thread_local volatile sig_atomic_t tInHandler = 0;

// The thread's own alternate stack, released when the thread ends.
class AltStack {
public:
    AltStack() = default;
    AltStack(const AltStack&) = delete;
    AltStack& operator=(const AltStack&) = delete;
    ~AltStack()
    {
        if (!mapping_)
            return;
        // A crash filter may end the process from the handler, which runs on this very stack:
        // the exit clean-up must not pull the stack from under it. The mapping then goes with
        // the process.
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK))
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(mapping_, size_);
    }

    bool install()
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t size = kAltStackBytes + page;
        void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        ::mprotect(mapping, page, PROT_NONE);  // a guard below, so an overflow here faults at once
        stack_t stack {};
        stack.ss_sp = static_cast<char*>(mapping) + page;
        stack.ss_size = kAltStackBytes;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(mapping, size);
            return false;
        }
        mapping_ = mapping;
        size_ = size;
        return true;
    }

    bool installed() const { return mapping_ != nullptr; }

private:
    void* mapping_ = nullptr;
    size_t size_ = 0;
};

thread_local AltStack tAltStack;

void recordStackBounds()
{
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0)
        return;
    void* low = nullptr;
    size_t size = 0;
    if (::pthread_attr_getstack(&attr, &low, &size) == 0)
        tStackLow = reinterpret_cast<std::uintptr_t>(low);
    ::pthread_attr_destroy(&attr);
}

bool hitStackGuard(const void* address)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t low = tStackLow;
    if (low == 0)
        return false;
    const std::uintptr_t floor = low > kGuardZoneBytes ? low - kGuardZoneBytes : 0;
    return a >= floor && a < low + 4096;
}

void onCrashSignal(int signal, siginfo_t* info, void*)
{
    // Only a fault the kernel raised carries an address; a signal sent by kill carries a sender.
    const bool fault = info && info->si_code > 0 && signal != SIGABRT;
    const void* address = fault ? info->si_addr : nullptr;
    const bool overflow = fault && signal == SIGSEGV && hitStackGuard(address);
    const DWORD code = exceptionCodeForSignal(signal, info ? info->si_code : 0, overflow);
    // A crash inside the filter reaches it once more, as on the device, so that the filter can
    // tell a crash during crash handling; a crash in that second round ends the process at once.
    if (tInHandler >= 2)
        ::_exit(processStatusForExitCode(code));
    tInHandler = tInHandler + 1;
    if (CrashFilter filter = gFilter.get()) {
        const CrashInfo crash {code, static_cast<DWORD>(::syscall(SYS_gettid)), address};
        filter(crash);
    }
    ::_exit(processStatusForExitCode(code));
}

bool installHandlers()
{
    static std::mutex mutex;
    static bool installed = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (installed)
        return true;
    struct sigaction action { };
    action.sa_sigaction = onCrashSignal;
    // SA_NODEFER: a crash inside the filter reaches the handler again instead of killing the
    // process with the signal.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    installed = true;
    return true;
}

}  // namespace

DWORD exceptionCodeForSignal(int signal, int signalCode, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? EXCEPTION_STACK_OVERFLOW : EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGILL:
        return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGABRT:
        return EXCEPTION_FATAL_APP_EXIT;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
        case FPE_FLTSUB:
            return EXCEPTION_FLT_INVALID_OPERATION;
        default:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        }
    default:
        return 0;
    }
}

void writeCrashText(const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

bool ensureAltStackForThisThread()
{
    if (tAltStack.installed())
        return true;
    if (tStackLow == 0)
        recordStackBounds();
    // Keep a stack someone else gave this thread when it is large enough for the filter.
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes)
        return true;
    return tAltStack.install();
}

bool setCrashFilter(CrashFilter filter)
{
    gFilter.set(filter);
    const bool handlers = installHandlers();
    return ensureAltStackForThisThread() && handlers;
}

}  // namespace platform
