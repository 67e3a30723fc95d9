// Shows the foundation library's messages in the toolkit's boxes and translates its texts. Built
// by the toolkit's start-up call; building it installs it as the process's message reporter and
// text translator, destroying it removes both.
#pragma once

#include "zellibs/zelutils/log/MessageReporter.h"
#include "zellibs/zelutils/log/TextTranslator.h"

class MessageDisplay : public MessageReporter, public TextTranslator {
public:
    MessageDisplay();
    ~MessageDisplay() override;
    MessageDisplay(const MessageDisplay&) = delete;
    MessageDisplay& operator=(const MessageDisplay&) = delete;

    int ask(const CString& text, unsigned flags) override;
    void showWarning(const CString& text) override;
    void showInfo(const CString& text) override;
    void showError(const CString& text) override;
    void reportDebug(const CString& text) override;
    CString prepareText(const CString& text) override;

    CString translateA(const char* text) override;
    CString translate(const CString& text) override;
};
