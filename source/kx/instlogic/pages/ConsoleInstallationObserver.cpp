/*
 * Turns progress callbacks into lines on the standard output and blocks the caller of run() until
 * an end callback arrives or the limit passes. Callbacks may come from another thread, so a mutex
 * guards the last text, the end flag and the result.
 */
#include "source/kx/instlogic/pages/ConsoleInstallationObserver.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "source/kx/instlogic/pages/PageInstallationLogic.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

ConsoleInstallationObserver::ConsoleInstallationObserver(PageInstallationLogic& logic) : logic_(logic)
{
    logic_.setObserver(this);
}

ConsoleInstallationObserver::~ConsoleInstallationObserver()
{
    logic_.clearObserver();
}

bool ConsoleInstallationObserver::run(std::uint64_t limitMs)
{
    logic_.startInstallation();
    // Locked only after the start, so an end reported from within startInstallation() cannot
    // deadlock; the predicate then finds done_ set and the wait returns at once.
    std::unique_lock<std::mutex> lock(lock_);
    if (!ended_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return done_; })) {
        LogPrintf(u"The installation reported no end within %I64u ms", limitMs);
        return false;
    }
    return result_;
}

// A new range starts a new phase, whose first text is shown even when it repeats the last one.
void ConsoleInstallationObserver::setInstallRange(std::uint64_t)
{
    std::lock_guard<std::mutex> lock(lock_);
    lastText_.Empty();
}

void ConsoleInstallationObserver::setInstallProgress(const CString& text, std::uint64_t)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (text == lastText_)
            return;
        lastText_ = text;
    }
    const std::string line = toUtf8(text) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void ConsoleInstallationObserver::installEnded(bool succeeded, bool, bool)
{
    finish(succeeded);
}

void ConsoleInstallationObserver::backupEnded(bool succeeded)
{
    finish(succeeded);
}

void ConsoleInstallationObserver::finish(bool succeeded)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Flag and result change under one lock, so a woken run() does not see the end without its
    // result.
    done_ = true;
    result_ = succeeded;
    ended_.notify_all();
}
