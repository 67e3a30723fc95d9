#include "source_vk/vkUiUtils/MessageDisplay.h"

#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "zellibs/zelutils/text/Xlate.h"

MessageDisplay::MessageDisplay()
{
    setMessageReporter(this);
    setTextTranslator(this);
}

MessageDisplay::~MessageDisplay()
{
    setMessageReporter(nullptr);
    setTextTranslator(nullptr);
}

int MessageDisplay::ask(const CString& text, unsigned)
{
    return messageBoxWithFiltering(text, xlateText(u"Warning"), 0x24, MessageBoxOptions{});
}

void MessageDisplay::showWarning(const CString& text) { showMessageOfKind(text, kMessageWarning); }
void MessageDisplay::showInfo(const CString& text) { showMessageOfKind(text, kMessageInfo); }
void MessageDisplay::showError(const CString& text) { showMessageOfKind(text, kMessageError); }
void MessageDisplay::reportDebug(const CString& text) { showWarning(text); }
CString MessageDisplay::prepareText(const CString& text) { return text; }
CString MessageDisplay::translateA(const char* text) { return xlateTextA(text); }
CString MessageDisplay::translate(const CString& text) { return xlateText(text.GetString()); }
