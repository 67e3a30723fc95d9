// How library code shows a message to the user without knowing the user interface. The toolkit's
// message-box module installs itself at start-up; until then a default that shows nothing answers.
#pragma once

#include "platform/base/CString.h"

class MessageReporter {
public:
    virtual ~MessageReporter();
    // A yes/no question; 6 means yes. Flag bits 16-17 choose the default button (0 to 3).
    virtual int ask(const CString& text, unsigned flags);
    virtual void showWarning(const CString& text);
    virtual void showInfo(const CString& text);
    virtual void showError(const CString& text);  // default: showWarning
    virtual void reportDebug(const CString& text);
    virtual CString prepareText(const CString& text);
};

// Installs (or with null removes) the process-wide reporter. The object is not owned.
void setMessageReporter(MessageReporter* reporter);
// The installed reporter, else the do-nothing default. Never null.
MessageReporter* getMessageReporter();

// The toolkit's wait-cursor object, kept in a process-wide slot while the toolkit runs. Not owned.
void setWaitCursorHook(void* hook);
void* getWaitCursorHook();
