// The process log. Lines are built, converted and buffered under one recursive lock; the buffer
// goes to the file when it fills, after a pause of more than five seconds, when its oldest line is
// a second old (the timer thread), on LogFlush and DBGCHK, and when the process ends.
#include "zellibs/zelutils/log/Logger.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/process/ThreadApi.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/RotatingFileName.h"
#include "zellibs/zelutils/text/Utf8Codec.h"

namespace {

constexpr DWORD kPauseBeforeWrite = 5000;
constexpr size_t kDebuggerPiece = 250;

// Set once the process-wide logger is gone, so that writers running later in the exit clean-up
// drop their lines instead of reaching a destroyed object.
std::atomic<bool> g_loggerGone {false};
// Set while this thread makes the process-wide logger: lines written meanwhile (by the folder and
// file functions it uses) are dropped instead of re-entering its construction.
thread_local bool t_makingLogger = false;

void appendTwoDigits(std::u16string& out, unsigned value)
{
    out += static_cast<char16_t>(u'0' + value / 10 % 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

// "T%02d:%02d:%02d.%03dZ ; %08x ; "
void appendPrefix(std::u16string& out, const SYSTEMTIME& time, DWORD threadId)
{
    out += u'T';
    appendTwoDigits(out, time.wHour);
    out += u':';
    appendTwoDigits(out, time.wMinute);
    out += u':';
    appendTwoDigits(out, time.wSecond);
    out += u'.';
    out += static_cast<char16_t>(u'0' + time.wMilliseconds / 100 % 10);
    appendTwoDigits(out, time.wMilliseconds % 100);
    out += u"Z ; ";
    static const char16_t kHex[] = u"0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kHex[(threadId >> shift) & 0xF];
    out += u" ; ";
}

// UTF-8 of a line. A lone surrogate (a text cut in the middle of a pair) becomes U+FFFD so that
// the line is still written.
void toUtf8(const std::u16string& line, std::string& out)
{
    out.clear();
    int size = utf16ToUtf8(line.data(), static_cast<int>(line.size()), nullptr, 0);
    std::u16string repaired;
    const std::u16string* source = &line;
    if (size < 0) {
        repaired = line;
        for (size_t i = 0; i < repaired.size(); ++i) {
            char16_t c = repaired[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < repaired.size() && repaired[i + 1] >= 0xDC00 &&
                repaired[i + 1] <= 0xDFFF) {
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                repaired[i] = 0xFFFD;
            }
        }
        source = &repaired;
        size = utf16ToUtf8(source->data(), static_cast<int>(source->size()), nullptr, 0);
        if (size < 0)
            return;
    }
    out.resize(static_cast<size_t>(size));
    int done = utf16ToUtf8(source->data(), static_cast<int>(source->size()), out.data(), size);
    out.resize(done > 0 ? static_cast<size_t>(done) : 0);
}

// The logger of the process folder and name, made the way the process-wide logger is made.
std::unique_ptr<Logger> makeProcessLogger()
{
    const platform::HostFolderAccess ownFiles;  // the log lies beside the program
    AppFolders& folders = AppFolders::instance();
    CString folder = folders.getLogFolder();
    if (!directoryExists(folder))
        createDirectories(folder);
    if (!directoryExists(folder))
        folder = getTempFolder();
    CString baseName = getFileTitle(folders.getModulePath());
    if (baseName.IsEmpty())
        baseName = u"zel";
    return Logger::create(folder, baseName);
}

// The process-wide logger: made on first use, closed when the device root is reset (so that each
// test's log lies inside its own device) and when the process ends. Everything it uses while it
// is made (folders, the platform's statics) is made before the slot and so outlives it at exit.
class GlobalLogger {
public:
    static GlobalLogger& instance()
    {
        static GlobalLogger global;
        return global;
    }
    GlobalLogger(const GlobalLogger&) = delete;
    GlobalLogger& operator=(const GlobalLogger&) = delete;
    ~GlobalLogger()
    {
        g_loggerGone.store(true, std::memory_order_release);
        drop();
    }

    std::shared_ptr<Logger> get()
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!logger_)
            make();
        return logger_;
    }

private:
    // The first logger is made here, so that the statics it needs are complete before this object
    // is and are destroyed after it.
    GlobalLogger()
    {
        make();
        platform::onDeviceRootReset([] {
            if (!g_loggerGone.load(std::memory_order_acquire))
                instance().drop();
        });
    }

    // Lines that the making writes (through the folder and file functions it uses) are dropped.
    void make()
    {
        t_makingLogger = true;
        logger_ = makeProcessLogger();
        t_makingLogger = false;
    }

    // The last line is written outside the lock; writers that still hold the logger finish first.
    void drop()
    {
        std::shared_ptr<Logger> closing;
        {
            std::lock_guard<std::mutex> guard(lock_);
            closing = std::move(logger_);
        }
    }

    std::mutex lock_;
    std::shared_ptr<Logger> logger_;
};

}  // namespace

// Every living logger, so that their timer threads can be ended before a fork: a thread does not
// exist in the child, and joining it there would never return. The lock is held from before the
// fork until after it, so that no logger comes or goes meanwhile.
struct Logger::Registry {
    Registry()
    {
        platform::runAroundForks(&Logger::holdTimersBeforeFork, &Logger::resumeTimersInParent,
                                 &Logger::resumeTimersInChild);
    }
    std::mutex lock;
    std::vector<Logger*> loggers;
};

Logger::Registry& Logger::registry()
{
    static Registry registry;
    return registry;
}

Logger::Logger(std::function<DWORD()> tick) : file_(INVALID_HANDLE_VALUE), tick_(std::move(tick))
{
    buffer_.reserve(kBufferCapacity);
    Registry& all = registry();
    std::lock_guard<std::mutex> guard(all.lock);
    all.loggers.push_back(this);
}

std::shared_ptr<Logger> Logger::instance()
{
    if (g_loggerGone.load(std::memory_order_acquire) || t_makingLogger)
        return nullptr;
    return GlobalLogger::instance().get();
}

std::unique_ptr<Logger> Logger::create(const CString& folder, const CString& baseName, std::function<DWORD()> tick)
{
    std::unique_ptr<Logger> logger(new Logger(std::move(tick)));
    logger->openFile(folder, baseName);
    return logger;
}

Logger::~Logger()
{
    {
        Registry& all = registry();
        std::lock_guard<std::mutex> guard(all.lock);
        all.loggers.erase(std::remove(all.loggers.begin(), all.loggers.end(), this), all.loggers.end());
    }
    std::thread timer;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        timer = holdTimer();
    }
    if (timer.joinable())
        timer.join();

    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!opened_)
        return;
    static const char16_t kFinished[] = u"Logging finished";
    log(LOG_CHANNELS_ALL, static_cast<int>(std::size(kFinished) - 1), kFinished);
    writeBuffer();
    closePlatformFile(file_);
    file_ = INVALID_HANDLE_VALUE;
    opened_ = false;
}

DWORD Logger::now() const
{
    return tick_ ? tick_() : GetTickCount();
}

void Logger::openFile(const CString& folder, const CString& baseName)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    RotatingFileName rotating(folder, baseName);
    CString path = rotating.next();
    HANDLE file = openPlatformFile(path, PF_CREATE_ALWAYS | PF_WRITE, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;  // the log stays closed for the whole run
    file_ = file;
    path_ = path;
    opened_ = true;
    previousTick_ = lastTick_ = now();
    buffer_.assign({'\xEF', '\xBB', '\xBF'});
    oldestLine_ = std::chrono::steady_clock::now();

    SYSTEMTIME time {};
    GetSystemTime(&time);
    CString first;
    first.Format(u"Program %ls started on %d/%02d/%02d %02d:%02d:%02d.%03d UTC",
                 AppFolders::instance().getModulePath().GetString(), time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond, time.wMilliseconds);
    log(LOG_CHANNELS_ALL, first.GetLength(), first.GetString());
}

void Logger::log(unsigned channels, int length, const WCHAR* text)
{
    if ((channels & enabledChannels_) == 0 || !text || *text == 0 || length <= 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    previousTick_ = lastTick_;
    lastTick_ = now();

    SYSTEMTIME time {};
    GetSystemTime(&time);
    line_.clear();
    appendPrefix(line_, time, GetCurrentThreadId());
    line_.append(text, static_cast<size_t>(length));
    line_ += u"\r\n";

    toUtf8(line_, utf8_);
    appendBytes(utf8_.data(), utf8_.size());
    if (channels & LOG_CHANNEL_DEBUGGER)
        writeToDebugger(line_);
}

void Logger::appendBytes(const char* bytes, size_t size)
{
    if (!opened_ || size == 0)
        return;
    bool written = false;
    if (size > kBufferCapacity) {
        writeBuffer();
        if (buffer_.empty()) {
            const int done = writeFile(file_, bytes, static_cast<unsigned>(size));
            const size_t taken = done < 0 ? 0 : std::min(static_cast<size_t>(done), size);
            bytes += taken;
            size -= taken;
        }
        keepUnwritten(bytes, size);
        return;
    }
    if (buffer_.size() + size > kBufferCapacity) {
        writeBuffer();
        written = true;
    }
    if (buffer_.empty()) {
        oldestLine_ = std::chrono::steady_clock::now();
        timerWake_.notify_all();
    }
    keepUnwritten(bytes, size);
    // Unsigned difference: right across the 32-bit wrap of the tick count.
    if (!written && static_cast<DWORD>(lastTick_ - previousTick_) > kPauseBeforeWrite)
        writeBuffer();
    if (!buffer_.empty())
        startTimer();
}

// Lines wait in the buffer; while the file takes none (a full storage) they wait up to
// kRetainedCapacity bytes, and the lines after that are lost.
void Logger::keepUnwritten(const char* bytes, size_t size)
{
    if (size == 0 || buffer_.size() + size > kRetainedCapacity)
        return;
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    startTimer();
}

// What the file does not take stays at the front of the buffer and is tried again a while later:
// a storage that was full when the line came may have room by then.
void Logger::writeBuffer()
{
    if (!opened_ || buffer_.empty())
        return;
    const int done = writeFile(file_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
    const size_t taken = done < 0 ? 0 : std::min(static_cast<size_t>(done), buffer_.size());
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
    if (!buffer_.empty())
        oldestLine_ = std::chrono::steady_clock::now();
}

void Logger::startTimer()
{
    if (timerHeld_ || timer_.joinable())
        return;
    try {
        timer_ = std::thread(&Logger::runTimer, this);
    } catch (const std::system_error&) {
        // No thread to be had: the buffer goes out when it fills, after a pause and at the end.
    }
}

void Logger::runTimer()
{
    std::unique_lock<std::recursive_mutex> guard(lock_);
    while (!timerHeld_) {
        if (buffer_.empty()) {
            timerWake_.wait(guard);
            continue;
        }
        const auto due = oldestLine_ + kOldestLineAge;
        if (std::chrono::steady_clock::now() < due)
            timerWake_.wait_until(guard, due);
        else
            writeBuffer();
    }
}

std::thread Logger::holdTimer()
{
    timerHeld_ = true;
    timerWake_.notify_all();
    return std::move(timer_);
}

void Logger::holdTimersBeforeFork()
{
    Registry& all = registry();
    all.lock.lock();  // released after the fork, in the parent and in the child
    for (Logger* logger : all.loggers) {
        std::thread timer;
        {
            std::lock_guard<std::recursive_mutex> guard(logger->lock_);
            timer = logger->holdTimer();
        }
        if (timer.joinable())
            timer.join();
    }
}

void Logger::resumeTimersInParent()
{
    Registry& all = registry();
    for (Logger* logger : all.loggers) {
        std::lock_guard<std::recursive_mutex> guard(logger->lock_);
        logger->timerHeld_ = false;
        if (!logger->buffer_.empty())
            logger->startTimer();
    }
    all.lock.unlock();
}

void Logger::resumeTimersInChild()
{
    // The child's only thread: no lock is taken, since one held by a thread of the parent would
    // never be released here.
    Registry& all = registry();
    for (Logger* logger : all.loggers)
        logger->timerHeld_ = false;
    all.lock.unlock();
}

void Logger::writeToDebugger(const std::u16string& line) const
{
    std::u16string piece;
    for (size_t start = 0; start < line.size(); start += kDebuggerPiece) {
        piece.assign(line, start, kDebuggerPiece);
        for (char16_t& c : piece) {
            if (c == u'\0')
                c = u'.';
        }
        OutputDebugStringW(piece.c_str());
    }
}

void Logger::flush()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!opened_)
        return;
    // Written, not synced: every reader, and a crash or a kill, finds the lines in the host's
    // cache. The log is no record that a later run reads back, so nothing is lost to a power loss
    // that a sync would keep, and a sync here would cost each run's start and end a disk flush.
    writeBuffer();
}

CString Logger::filePath() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return path_;
}

bool Logger::isOpen() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return opened_;
}
