// How the setup program ends when it crashes: on its main thread or a worker, by a memory fault
// or an allocation that fails, the log says what happened and the exit line comes last, on
// standard error too, before the process ends with the code's status.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/process/ProcessExit.h"
#include "source/kx/installer/ConsoleLines.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "zelutils/thread/CrashTestSupport.h"

namespace {

// An array the allocator cannot give: the allocation fails as on an exhausted heap, before any
// memory is asked for (which the sanitizers would stop).
void allocateTooMuch()
{
    static volatile std::size_t count = std::numeric_limits<std::size_t>::max() / 4;
    std::allocator<std::uint64_t> allocator;
    std::uint64_t* block = allocator.allocate(count);
    allocator.deallocate(block, count);
}

// An allocation failure where no exception may pass: the process goes through std::terminate.
void allocateTooMuchWithoutExceptions() noexcept
{
    allocateTooMuch();
}

// What setup's main does around the application.
[[noreturn]] void runAsSetup(const std::function<void()>& body)
{
    const int code = runGuardedMain([&] {
        body();
        return 0;
    });
    reportExitCode(code);
    LogFlush();
    std::exit(platform::processStatusForExitCode(static_cast<DWORD>(code)));
}

}  // namespace

TEST(SetupCrash, TheLogSaysWhatHappenedAndTheExitLineComesLast)
{
    struct Case {
        const char* label;
        std::function<void()> body;
        int status;
        const char* exitLine;               // on standard error and last but for the log's end
        std::vector<std::string> logLines;  // in this order
    };
    const Case cases[] = {
            {"memory fault on the main thread",
             [] { crashNow(); },
             5,
             "Exit code -1073741819 (0xC0000005)",
             {"EXCEPTION C0000005 - free Mem: ", "APPCRASH (C0000005 in THR#"}},
            {"memory fault on a worker",
             [] { startWorkerThread([] { crashNow(); }, "kx-crashing").join(); },
             255,
             "Exit code -1159856128 (0xBADE0000)",
             {"EXCEPTION C0000005 - free Mem: ", "APPCRASH (C0000005 in THR#"}},
            {"allocation failure on the main thread",
             [] { allocateTooMuch(); },
             0x63,
             "Exit code -529697949 (0xE06D7363)",
             {"OUT OF MEMORY: an allocation failed", "EXCEPTION E06D7363 - free Mem: ", "APPCRASH (E06D7363 in THR#"}},
            {"allocation failure on a worker",
             [] { startWorkerThread([] { allocateTooMuch(); }, "kx-allocating").join(); },
             255,
             "Exit code -1159856128 (0xBADE0000)",
             {"OUT OF MEMORY: an allocation failed", "EXCEPTION E06D7363 - free Mem: ", "APPCRASH (E06D7363 in THR#"}},
            {"another C++ exception on a worker",
             [] { startWorkerThread([] { throw std::runtime_error("no thread for the copy"); }, "kx-throwing").join(); },
             255,
             "Exit code -1159856128 (0xBADE0000)",
             {"C++ exception: no thread for the copy", "EXCEPTION E06D7363 - free Mem: ", "APPCRASH (E06D7363 in THR#"}},
            {"allocation failure where no exception may pass",
             [] { allocateTooMuchWithoutExceptions(); },
             0x15,
             "Exit code 1073741845 (0x40000015)",
             {"OUT OF MEMORY: an allocation failed", "EXCEPTION 40000015 - free Mem: ", "APPCRASH (40000015 in THR#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CrashTestDevice device;
        std::string escaped;
        for (const char ch : std::string(c.exitLine)) {
            if (ch == '(' || ch == ')')
                escaped += '\\';
            escaped += ch;
        }
        EXPECT_EXIT(runAsSetup(c.body), ::testing::ExitedWithCode(c.status), escaped);
        const std::string log = device.logText();
        size_t at = 0;
        for (const std::string& line : c.logLines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << log;
            at = found == std::string::npos ? at : found;
        }
        const size_t exitLine = log.find(c.exitLine, at);
        EXPECT_NE(exitLine, std::string::npos) << log;
        if (exitLine != std::string::npos) {
            EXPECT_EQ(log.find("Exit code", exitLine + 1), std::string::npos) << "one exit line\n" << log;
        }
    }
}
