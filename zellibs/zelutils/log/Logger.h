// The process log: one per process, UTF-8 lines with a time and thread prefix, collected in a
// 4096-byte buffer and written to one of ten rotating files beside the program. A timer thread of
// the log writes the buffer once its oldest line is a second old, so that a killed or hung process
// loses at most its last second of lines.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "zellibs/zelutils/log/Log.h"

class Logger {
public:
    // The process-wide logger, opened on the first call (safe from any thread). A reset of the
    // device root (tests) closes it, and the next call opens a new one in the log folder of the new
    // root. Null only once the process is shutting down and the logger has been destroyed.
    static std::shared_ptr<Logger> instance();

    // A logger of its own writing into `folder`, with the file names "<baseName><n>.log.txt" and the
    // sequence file "<baseName>.seq.ini"; `tick` replaces the system's millisecond tick when given.
    // The process-wide logger is made this way; tests make their own.
    static std::unique_ptr<Logger> create(const CString& folder, const CString& baseName,
                                          std::function<DWORD()> tick = {});

    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Writes exactly `length` units of `text` as one line. Nothing happens when the channel bits
    // miss the enabled channels or the text is null or empty.
    void log(unsigned channels, int length, const WCHAR* text);
    // Writes the buffered bytes to the file (without a sync to the storage medium).
    void flush();
    // Path of the open log file; empty when the file could not be created.
    CString filePath() const;
    bool isOpen() const;

private:
    explicit Logger(std::function<DWORD()> tick);
    void openFile(const CString& folder, const CString& baseName);
    void appendBytes(const char* bytes, size_t size);
    void writeBuffer();
    void writeToDebugger(const std::u16string& line) const;
    DWORD now() const;

    // The timer thread: started with the first buffered bytes, it sleeps while the buffer is empty
    // and writes the buffer when its oldest line reaches kOldestLineAge.
    void keepUnwritten(const char* bytes, size_t size);
    void startTimer();
    void runTimer();
    // Under the lock: tells the timer thread to end and hands it out, to be joined without the lock.
    std::thread holdTimer();
    // A forked child has only the forking thread: every logger's timer thread is ended before a
    // fork and started again after it in the parent (the child starts one with its next line).
    static void holdTimersBeforeFork();
    static void resumeTimersInParent();
    static void resumeTimersInChild();
    struct Registry;
    static Registry& registry();

    static constexpr size_t kBufferCapacity = 4096;
    static constexpr size_t kRetainedCapacity = 1 << 20;  // lines kept while the file takes none
    static constexpr std::chrono::milliseconds kOldestLineAge {1000};

    mutable std::recursive_mutex lock_;
    HANDLE file_;
    CString path_;
    std::u16string line_;
    std::string utf8_;
    std::vector<char> buffer_;
    DWORD previousTick_ = 0;
    DWORD lastTick_ = 0;
    bool opened_ = false;
    unsigned enabledChannels_ = LOG_CHANNEL_FILE;
    std::function<DWORD()> tick_;
    std::condition_variable_any timerWake_;
    std::thread timer_;
    std::chrono::steady_clock::time_point oldestLine_;
    bool timerHeld_ = false;  // no timer thread runs or is started: closing, or a fork is under way
};
