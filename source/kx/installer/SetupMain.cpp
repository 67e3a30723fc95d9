// The installer program: the application object and the process's start.
#include <string>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/process/ProcessExit.h"
#include "platform/os/process/ProcessHeap.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/CrashHandler.h"

namespace {

// The process's one application object, made when main starts: its constructor starts the
// toolkit, whose objects of the libraries must be made first.
CInstallerApp& theApp()
{
    static CInstallerApp application;
    return application;
}

// The command line as the device hands it to the program: the arguments after the program's
// name, one space between them, an argument with a space in it between double quotes.
std::u16string commandLineOf(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        std::u16string word;
        if (!platform::utf8ToUtf16(argv[i], word)) {
            const std::string bytes = argv[i];  // not UTF-8: each byte as its own character
            word.assign(bytes.begin(), bytes.end());
        }
        if (!line.empty())
            line += u' ';
        if (word.empty() || word.find(u' ') != std::u16string::npos)
            line += u'"' + word + u'"';
        else
            line += word;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    // The copy, on a thread of its own, reuses what reading the project freed rather than growing
    // a heap of its own beside it (some 60 bytes a file of a product of 20,000 files).
    platform::shareOneHeap();
    // Nothing of a run works without the device's file system, the log included: the one line
    // that says why comes before anything looks at the device.
    if (const std::string problem = platform::deviceRootProblem(); !problem.empty()) {
        reportRunWithoutDevice(problem, EXIT_NO_DEVICE);
        return platform::processStatusForExitCode(static_cast<DWORD>(EXIT_NO_DEVICE));
    }
    CInstallerApp& application = theApp();
    const std::u16string commandLine = commandLineOf(argc, argv);
    const int code = runGuardedMain([&] { return platform::ui::runApplication(commandLine); });
    if (application.isFailureExit() || static_cast<DWORD>(code) == CRASH_CODE_CPP_EXCEPTION)
        reportFailureReason();
    reportExitCode(code, application.hasExitCode() || code != 0);
    LogFlush();
    return platform::processStatusForExitCode(static_cast<DWORD>(code));
}
