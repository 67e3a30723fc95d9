// Worker threads: the start guard that every worker's body runs in, and a bounded join.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

// Runs a worker thread's body inside the start guard. When the body crashes or a C++ exception
// escapes it, the crash is logged as a guarded block's ("EXCEPTION ...", "APPCRASH (...)", an
// allocation failure named as such), the application's crash exit report is made, and the process
// ends through the normal exit path (exit-time clean-up runs, so the log is closed properly) with
// the exit code 0xBADE0000; a second worker crashing meanwhile ends it at once with 0xBADEE000.
void runWorkerThreadBody(const std::function<void()>& body);
// Starts a worker thread whose body runs inside the start guard; a name (at most 15 bytes kept)
// shows the thread in debuggers and process listings.
std::thread startWorkerThread(std::function<void()> body, const char* name = nullptr);

// Waits at most `limitMs` (at least 5000 ms; a smaller limit is reported and raised) for the
// thread to end and joins it. A thread that has not ended by then is reported with `message` and
// the process ends through the normal exit path with exit code 1. A thread that is not joinable
// gives true at once; a thread cannot join itself: that is reported and the thread detached.
// While the virtual clock is on, the limit runs on it. Returns true.
bool joinThreadWithTimeout(std::thread& thread, int64_t limitMs, const char* message);
