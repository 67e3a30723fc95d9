// Waiting for a worker thread from a thread with windows: the worker may send messages to those
// windows (a report, a question box) while it ends, so the waiting thread keeps delivering what is
// sent to it instead of blocking on the join alone.
#pragma once

#include <thread>

namespace platform::ui {

// Waits until the thread has ended, meanwhile delivering the messages other threads send to the
// calling thread's windows (posted messages stay queued). A thread that is not joinable, or the
// calling thread itself (which cannot wait for its own end), is left as it is.
void joinServingSentMessages(std::thread& thread);

}  // namespace platform::ui
