#include "platform/os/process/ProcessApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/FileData.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/ThreadObject.h"
#include "platform/os/internal/WaitableObject.h"
#include "platform/os/process/DeviceTools.h"
#include "platform/os/process/ProcessExit.h"
#include "platform/os/registry/Registry.h"

extern char** environ;

namespace {

std::string toUtf8(std::u16string_view text)
{
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// The state of one started program, shared by its process and thread handles.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) { }

    // A child nobody waited for is reaped in the background, so it never stays a zombie.
    ~ChildProcess()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ended_) {
            const pid_t pid = pid_;
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            }).detach();
        }
    }

    pid_t pid() const { return pid_; }

    std::optional<DWORD> exitCode()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reapLocked(false);
        return ended_ ? std::optional<DWORD>(code_) : std::nullopt;
    }

    DWORD waitFor(DWORD milliseconds)
    {
        // The program may be reading the registry: it sees what this process changed so far.
        platform::flushRegistryChanges();
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (exitCode())
                return WAIT_OBJECT_0;
            if (milliseconds != INFINITE) {
                const auto now = Clock::now();
                if (now >= deadline)
                    return WAIT_TIMEOUT;
                pause = std::min<std::chrono::milliseconds>(
                        pause, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                                       std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    }

    // False when the process had already ended.
    bool terminate(DWORD code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reapLocked(false);
        if (ended_)
            return false;
        kill(pid_, SIGKILL);
        reapLocked(true);
        code_ = code;
        return true;
    }

private:
    void reapLocked(bool block)
    {
        if (ended_)
            return;
        int status = 0;
        pid_t result;
        do {
            result = waitpid(pid_, &status, block ? 0 : WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0)
            return;
        ended_ = true;
        if (result < 0)
            code_ = 0;  // reaped elsewhere: the code is gone
        else if (WIFEXITED(status))
            code_ = static_cast<DWORD>(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            code_ = 128u + static_cast<DWORD>(WTERMSIG(status));
    }

    const pid_t pid_;
    std::mutex mutex_;
    bool ended_ = false;
    DWORD code_ = 0;
};

class ProcessObject : public platform::WaitableObject {
public:
    explicit ProcessObject(std::shared_ptr<ChildProcess> child) : child_(std::move(child)) { }
    DWORD waitFor(DWORD milliseconds) override { return child_->waitFor(milliseconds); }
    ChildProcess& child() { return *child_; }

private:
    std::shared_ptr<ChildProcess> child_;
};

// The primary thread of a started program: signalled when the program ends, with its code.
class PrimaryThreadObject : public platform::ThreadObject {
public:
    explicit PrimaryThreadObject(std::shared_ptr<ChildProcess> child) : child_(std::move(child)) { }
    DWORD waitFor(DWORD milliseconds) override { return child_->waitFor(milliseconds); }
    std::optional<DWORD> exitCode() override { return child_->exitCode(); }

private:
    std::shared_ptr<ChildProcess> child_;
};

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

bool fail(DWORD error)
{
    SetLastError(error);
    return false;
}

// Opens the program a device path names. Only programs built for this host run: an ELF file.
// Anything else (a device program, a script, a document) is not a program of ours. The device has
// no execute permission, so a program copied onto it by the host's tools gets the owner's execute
// bit when it is started (one written through the device's functions has it already).
bool openProgram(const std::u16string& program, platform::UniqueFd& file, std::filesystem::path& host)
{
    platform::ResolvedPath resolved;
    if (!resolved.resolve(program.c_str()))
        return false;
    if (!resolved.target().exists())
        return fail(resolved.missingError());
    if (!S_ISREG(resolved.target().status.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    // Opened without following a link: one put in the file's place since is refused.
    file.reset(resolved.openTarget(O_RDONLY));
    struct stat info { };
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (!platform::isHostProgram(file.get()))
        return fail(ERROR_BAD_EXE_FORMAT);
    if (!platform::allowStarting(file.get()))
        return fail(ERROR_ACCESS_DENIED);
    host = resolved.hostPath();
    return true;
}

// Opens the helper program that stands in for the device's own tools.
bool openDeviceTool(platform::UniqueFd& file, std::filesystem::path& host)
{
    host = platform::deviceToolProgram();
    if (host.empty())
        return fail(ERROR_FILE_NOT_FOUND);
    file.reset(open(host.c_str(), O_RDONLY | O_CLOEXEC));
    return file.valid() || fail(ERROR_FILE_NOT_FOUND);
}

// One line per start in "<root>/.device/processes.log": the program as named, a tab, the command
// line as given (line breaks in it become blanks, so that each start stays one line).
void recordStart(std::u16string_view program, std::u16string_view commandLine)
{
    std::string line = toUtf8(program) + '\t' + toUtf8(commandLine);
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    std::string reason;
    if (!platform::appendToStateFile(platform::deviceStateFolder() / "processes.log", line, reason))
        std::fprintf(stderr, "processes.log: %s\n", reason.c_str());
}

DWORD errorOfSpawn(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> env;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "KX_DEVICE_ROOT=", 15) != 0)
            env.emplace_back(*entry);
    }
    env.push_back("KX_DEVICE_ROOT=" + platform::deviceRoot().string());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Every descriptor from 3 up is closed when the child's program starts; only async-signal-safe
// calls, since the child of a threaded process runs them.
void closeOnExecFromThree(int highest)
{
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (int fd = 3; fd <= highest; ++fd)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Starts the open program file itself, never a file looked up by its name again. A failed start
// comes back from the child through a pipe that a successful start closes.
bool spawn(int program, std::vector<std::string> args, pid_t& pid)
{
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int highest = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return fail(errorOfSpawn(errno));
    platform::UniqueFd reader(report[0]);
    platform::UniqueFd writer(report[1]);
    pid = fork();
    if (pid < 0)
        return fail(errorOfSpawn(errno));
    if (pid == 0) {
        closeOnExecFromThree(highest);
        execveat(program, "", argv.data(), envp.data(), AT_EMPTY_PATH);
        const int error = errno;
        [[maybe_unused]] const ssize_t sent = write(report[1], &error, sizeof error);
        _exit(127);
    }
    writer.reset();
    int error = 0;
    ssize_t got;
    do {
        got = read(reader.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof error))
        return true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return fail(errorOfSpawn(error));
}

}  // namespace

BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInformation)
{
    if (!processInformation || startupInfo)
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<std::u16string> args = platform::splitCommandLine(commandLine ? commandLine : u"");
    std::u16string program;
    if (applicationName && *applicationName) {
        program = applicationName;
    } else {
        if (args.empty())
            return fail(ERROR_INVALID_PARAMETER);
        program = args.front();
        args.erase(args.begin());
    }
    platform::UniqueFd file;
    std::filesystem::path host;
    std::vector<std::string> argv;
    if (const platform::DeviceTool* tool = platform::findDeviceTool(program)) {
        if (!openDeviceTool(file, host))
            return FALSE;
        argv = {host.string(), tool->mode};
    } else {
        if (!openProgram(program, file, host))
            return FALSE;
        argv = {host.string()};
    }
    recordStart(program, commandLine ? commandLine : u"");
    platform::flushRegistryChanges();  // the program starts with the registry as this process sees it
    for (const std::u16string& arg : args)
        argv.push_back(toUtf8(arg));
    pid_t pid = 0;
    if (!spawn(file.get(), std::move(argv), pid))
        return FALSE;
    auto child = std::make_shared<ChildProcess>(pid);
    HANDLE process = platform::insertHandle(std::make_shared<ProcessObject>(child));
    HANDLE thread = process ? platform::insertHandle(std::make_shared<PrimaryThreadObject>(child)) : nullptr;
    if (!process || !thread) {
        const DWORD error = GetLastError();
        if (process)
            CloseHandle(process);
        child->terminate(1);
        return fail(error);
    }
    processInformation->hProcess = process;
    processInformation->hThread = thread;
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = platform::lookupHandle<platform::WaitableObject>(handle);
    if (!object)
        return WAIT_FAILED;
    return object->waitFor(milliseconds);
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    if (!exitCode)
        return fail(ERROR_INVALID_PARAMETER);
    auto object = platform::lookupHandle<ProcessObject>(process);
    if (!object)
        return FALSE;
    const std::optional<DWORD> code = object->child().exitCode();
    *exitCode = code ? *code : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    if (process == kCurrentProcess) {
        platform::flushRegistryChanges();
        platform::terminateCurrentProcess(exitCode);
    }
    auto object = platform::lookupHandle<ProcessObject>(process);
    if (!object)
        return FALSE;
    if (!object->child().terminate(exitCode))
        return fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

HANDLE GetCurrentProcess()
{
    return kCurrentProcess;
}

namespace platform {

std::vector<std::u16string> splitCommandLine(std::u16string_view line)
{
    std::vector<std::u16string> args;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= n)
            break;
        std::u16string arg;
        bool quoted = false;
        while (i < n) {
            const char16_t c = line[i];
            if (!quoted && (c == u' ' || c == u'\t'))
                break;
            if (c == u'\\') {
                size_t count = 0;
                while (i < n && line[i] == u'\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2 == 1) {
                        arg.push_back(u'"');
                        ++i;
                    }
                } else {
                    arg.append(count, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < n && line[i + 1] == u'"') {
                    arg.push_back(u'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace platform
