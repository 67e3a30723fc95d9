#include "zellibs/zelutils/thread/CrashHandler.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/process/DebugApi.h"
#include "platform/os/process/ProcessExit.h"
#include "platform/os/registry/Registry.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/ini/IniFile.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/ModuleFunction.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/thread/CrashGuard.h"

namespace {

constexpr DWORD kStackOverflow = platform::EXCEPTION_STACK_OVERFLOW;
constexpr DWORD kFloatStackCheck = platform::EXCEPTION_FLT_STACK_CHECK;
constexpr int kDumpFolders = 10;
constexpr DWORD kDumpWaitMs = 5000;

// A lock word taken by compare-exchange from 0 to 1; waiters sleep 10 ms between attempts. It
// must not depend on anything a crash may have left locked.
class SpinLock {
public:
    void lock()
    {
        int expected = 0;
        while (!word_.compare_exchange_strong(expected, 1)) {
            expected = 0;
            Sleep(10);
        }
    }
    void unlock() { word_.store(0); }

private:
    std::atomic<int> word_ {0};
};

// Crash handling of guarded blocks, and that of worker threads' start guards.
std::atomic<bool> g_crashInProgress {false};
SpinLock g_crashLock;
std::atomic<bool> g_workerCrashInProgress {false};
SpinLock g_workerCrashLock;

using CaptureDumpFunction = BOOL (*)(DWORD processId, DWORD threadId, LPCWSTR extraFilesPath);

CString dumpRoot()
{
    return AppFolders::instance().getLogFolder() + u"/SupportInfo/Dumps";
}

// The number of the next dump folder, stored in "dumps.ini"; -1 when the file cannot be written.
int advanceDumpIndex(const CString& root)
{
    CString iniPath = root + u"/dumps.ini";
    IniSectionMap ini;
    TextFileFormat format = TEXT_FILE_UTF8;
    int last = -1;
    if (loadIniFile(iniPath, ini, &format))
        last = ini.getInt(u"Settings", u"LastDumpIndex", -1);
    else
        ini.clear();  // a damaged file is written anew
    // An index outside 0..9 (a damaged file) starts the rotation again at 0.
    int next = last >= 0 && last < kDumpFolders - 1 ? last + 1 : 0;
    ini.setInt(u"Settings", u"LastDumpIndex", next);
    if (!saveIniFile(iniPath, ini, format)) {
        LogPrintfA("APPCRASH: could not write dumps.ini");
        return -1;
    }
    return next;
}

bool copyLogFile(const CString& folder)
{
    CString logPath = getLogFilePath();
    if (logPath.IsEmpty() || !copyFileIfMissing(logPath, folder + u"/" + getFileName(logPath), false)) {
        LogPrintfA("APPCRASH: could not copy logfile");
        return false;
    }
    return true;
}

}  // namespace

bool CaptureCrashDump()
{
    const platform::HostFolderAccess ownFiles;  // the dumps lie in the log's folder, beside the program
    CString root = dumpRoot();
    createDirectories(root);
    int index = advanceDumpIndex(root);
    if (index < 0)
        return false;
    CString folder = root + u"/" + intToString(index);
    createDirectories(folder);
    removeFolderContents(folder);
    bool logCopied = copyLogFile(folder);

    ModuleFunction capture(u"CaptureDumpFileOnDevice", u"coredll.dll");
    if (!capture) {
        LogPrintfA("APPCRASH: CaptureDumpFileOnDevice not found");
        return false;
    }
    CString deviceDumps;
    if (!regReadString(HKEY_LOCAL_MACHINE, u"System\\ErrorReporting\\DumpSettings", u"DumpDirectory", deviceDumps)) {
        LogPrintfA("APPCRASH: could not get DumpSettings");
        return false;
    }
    if (!capture.as<CaptureDumpFunction>()(0, 0, nullptr))
        LogPrintfA("APPCRASH: CaptureDumpFileOnDevice failed: 0x%X", GetLastError());
    Sleep(kDumpWaitMs);  // the dump service writes in the background
    if (!copyTree(deviceDumps, folder, true, true)) {
        LogPrintfA("APPCRASH: could not copy crashdump");
        return false;
    }
    removeFolderContents(deviceDumps);
    return logCopied;
}

int CrashExceptionFilter(const platform::CrashInfo* crash, const char* file, int line, int mode)
{
    if (file == nullptr)
        file = "";
    DWORD code = crash ? crash->code : 0;
    MEMORYSTATUS memory {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    LogPrintfA("EXCEPTION %X - free Mem: %u bytes, free VM: %u bytes", code, memory.dwAvailPhys, memory.dwAvailVirtual);
    if (isDebuggerAttached()) {
        DebugBreak();
        return CRASH_CONTINUE_SEARCH;
    }
    if (code == 0)
        return CRASH_CONTINUE_SEARCH;
    if (code == kFloatStackCheck || code == kStackOverflow) {
        LogPrintfA("STACKOVERFLOW at %s@%d", file, line);
        LogFlush();
    }
    if (g_crashInProgress.load())
        platform::terminateCurrentProcess(CRASH_EXIT_NESTED_CRASH);
    g_crashLock.lock();
    g_crashInProgress.store(true);
    LogPrintfA("APPCRASH (%X in THR#%X) at %s@%d", code, GetCurrentThreadId(), file, line);
    LogFlush();
    CaptureCrashDump();
    LogFlush();
    g_crashInProgress.store(false);
    g_crashLock.unlock();
    if (code == kFloatStackCheck || mode == 1)
        return CRASH_CONTINUE_SEARCH;
    return CRASH_EXECUTE_HANDLER;
}

int workerThreadCrashFilter(const platform::CrashInfo* crash)
{
    DWORD code = crash ? crash->code : 0;
    if (code == 0)
        return CRASH_CONTINUE_SEARCH;
    if (g_workerCrashInProgress.load())
        platform::terminateCurrentProcess(CRASH_EXIT_NESTED_CRASH);
    g_workerCrashLock.lock();
    g_workerCrashInProgress.store(true);
    if (code == kFloatStackCheck) {
        g_workerCrashInProgress.store(false);
        g_workerCrashLock.unlock();
        return CRASH_CONTINUE_SEARCH;
    }
    // The flag and the lock stay taken: the process is about to end.
    return CRASH_EXECUTE_HANDLER;
}

bool regReadString(HKEY root, const WCHAR* subKey, const WCHAR* valueName, CString& value)
{
    value.Empty();
    if (subKey == nullptr || *subKey == 0)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
    bool filled = false;
    // The value may grow between the size query and the read; a few rounds settle it.
    for (int round = 0; result == ERROR_SUCCESS && round < 4; ++round) {
        data.resize(static_cast<size_t>(size) + 2);
        size = static_cast<DWORD>(data.size());
        result = RegQueryValueExW(key, valueName, nullptr, &type, data.data(), &size);
        if (result == ERROR_SUCCESS) {
            filled = true;
            break;
        }
        if (result == ERROR_MORE_DATA)
            result = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (!filled || (type != REG_SZ && type != REG_EXPAND_SZ) || size > data.size())
        return false;
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    value = CString(std::move(text));
    return true;
}

bool isDebuggerAttached()
{
    return IsDebuggerPresent() != FALSE;
}

namespace {

std::atomic<CrashExitReport> g_crashExitReport {nullptr};
std::atomic<std::terminate_handler> g_previousTerminate {nullptr};

// An exception that reaches std::terminate ends the process by abort(), which the guards see as a
// fatal application exit; the log says first why it was thrown (an allocation failure, ...).
[[noreturn]] void onTerminate()
{
    if (std::current_exception()) {
        try {
            throw;
        } catch (...) {
            logCaughtException();
        }
    }
    if (std::terminate_handler previous = g_previousTerminate.load())
        previous();
    std::abort();
}

}  // namespace

bool installCrashHandling()
{
    static const bool installed = [] {
        g_previousTerminate.store(std::set_terminate(&onTerminate));
        return platform::setCrashFilter(&CrashGuard::dispatch);
    }();
    return installed;
}

void setCrashExitReport(CrashExitReport report)
{
    g_crashExitReport.store(report);
}

void reportCrashExit(DWORD code)
{
    if (CrashExitReport report = g_crashExitReport.load())
        report(code);
}

namespace {

// The crash's words as the run's failure reason too, so that standard error names the cause.
void logExceptionReason(const char* prefix, const char* what)
{
    LogPrintfA("%s%s", prefix, what);
    std::u16string text;
    platform::utf8ToUtf16(std::string(prefix) + what, text);
    keepFailureReason(CString(text.c_str()));
}

}  // namespace

void logCaughtException()
{
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            logExceptionReason("OUT OF MEMORY: ", "an allocation failed");
        } catch (const std::system_error& error) {
            if (error.code() == std::errc::not_enough_memory)
                logExceptionReason("OUT OF MEMORY: ", error.what());
            else
                logExceptionReason("C++ exception: ", error.what());
        } catch (const std::exception& error) {
            logExceptionReason("C++ exception: ", error.what());
        }
    } catch (...) {
        // another kind of exception, or nothing left to say it with
    }
}
