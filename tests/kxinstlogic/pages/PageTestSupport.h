// What the page logic tests share: a question interface that records every message it is asked
// to show ("error: <text>", "warning: <text>", "information: <text>").
#pragma once

#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

class MessageRecorder : public SilentInstallerQuestions {
public:
    using SilentInstallerQuestions::SilentInstallerQuestions;

    void showMessage(const CString& text, int kind, bool shortCaption) override
    {
        const char* label = kind == kError ? "error: " : kind == kWarning ? "warning: " : "information: ";
        shown.push_back(label + platform::utf16ToUtf8Lossy(text.str()));
        SilentInstallerQuestions::showMessage(text, kind, shortCaption);
    }

    std::vector<std::string> shown;
};
