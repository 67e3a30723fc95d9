#include "zellibs/zelutils/log/MessageReporter.h"

#include <atomic>

namespace {

constexpr int kAnswerYes = 6;

std::atomic<MessageReporter*> g_reporter {nullptr};
std::atomic<void*> g_waitCursor {nullptr};

}  // namespace

MessageReporter::~MessageReporter() = default;

int MessageReporter::ask(const CString&, unsigned)
{
    return kAnswerYes;
}

void MessageReporter::showWarning(const CString&) { }

void MessageReporter::showInfo(const CString&) { }

void MessageReporter::showError(const CString& text)
{
    showWarning(text);
}

void MessageReporter::reportDebug(const CString&) { }

CString MessageReporter::prepareText(const CString& text)
{
    return text;
}

void setMessageReporter(MessageReporter* reporter)
{
    g_reporter.store(reporter);
}

MessageReporter* getMessageReporter()
{
    if (MessageReporter* installed = g_reporter.load())
        return installed;
    static MessageReporter fallback;
    return &fallback;
}

void setWaitCursorHook(void* hook)
{
    g_waitCursor.store(hook);
}

void* getWaitCursorHook()
{
    return g_waitCursor.load();
}
