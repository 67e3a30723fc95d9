/*
 * Keeps the installed reporter and the wait cursor in two separate process-wide slots, and
 * supplies the base reporter that answers while none is installed.
 */
#include "zellibs/zelutils/log/MessageReporter.h"

#include "platform/base/HookSlot.h"

namespace {

constexpr int kAnswerYes = 6;

platform::HookSlot<MessageReporter> g_reporter;
platform::HookSlot<void> g_waitCursor;

}  // namespace

MessageReporter::~MessageReporter() = default;

int MessageReporter::ask(const CString&, unsigned)
{
    // With nobody to ask, the question counts as answered yes, whatever default button the flags
    // choose.
    return kAnswerYes;
}

void MessageReporter::showWarning(const CString&) { }

void MessageReporter::showInfo(const CString&) { }

void MessageReporter::showError(const CString& text)
{
    // A virtual call, so a reporter that overrides only showWarning receives errors there too.
    showWarning(text);
}

void MessageReporter::reportDebug(const CString&) { }

CString MessageReporter::prepareText(const CString& text)
{
    return text;
}

void setMessageReporter(MessageReporter* reporter)
{
    g_reporter.set(reporter);
}

MessageReporter* getMessageReporter()
{
    static MessageReporter fallback;
    return g_reporter.get(&fallback);
}

void setWaitCursorHook(void* hook)
{
    g_waitCursor.set(hook);
}

void* getWaitCursorHook()
{
    return g_waitCursor.get();
}
