/*
 * Passes messages to the toolkit's message boxes and texts to the translation lookup, and holds no
 * state of its own. Information, warnings and errors share one display path and differ in the kind
 * handed to it. A debug report goes through reportDbgChk before it is shown as a warning.
 */
#include "source_vk/vkUiUtils/MessageDisplay.h"

#include "platform/ui/dialog/DialogApi.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

MessageDisplay::MessageDisplay()
{
    setMessageReporter(this);
    setTextTranslator(this);
}

MessageDisplay::~MessageDisplay()
{
    // The registrations made with this object's address must go before the object does.
    setMessageReporter(nullptr);
    setTextTranslator(nullptr);
}

// The shift by 8 moves the default-button bits to the platform's own position: flags 0x10001 give
// 0x100, MB_DEFBUTTON2, and both extra buttons.
int MessageDisplay::ask(const CString& text, unsigned flags)
{
    // Flag bits 16 and 17 choose the default button, bit 0 adds both "to All" buttons.
    const UINT style = MB_YESNO | MB_ICONQUESTION | ((flags >> 8) & MB_DEFBUTTON4);
    MessageBoxOptions options;
    options.yesToAll = (flags & 1) != 0;
    options.noToAll = options.yesToAll;
    return messageBoxWithFiltering(text, xlateText(u"Warning"), style, options);
}

void MessageDisplay::showWarning(const CString& text)
{
    showMessageOfKind(text, kMessageWarning);
}

void MessageDisplay::showInfo(const CString& text)
{
    showMessageOfKind(text, kMessageInfo);
}

void MessageDisplay::showError(const CString& text)
{
    showMessageOfKind(text, kMessageError);
}

void MessageDisplay::reportDebug(const CString& text)
{
    reportDbgChk("MsgBoxDisp", __LINE__, "");
    showWarning(text);
}

CString MessageDisplay::prepareText(const CString& text)
{
    return text;
}

CString MessageDisplay::translateA(const char* text)
{
    return xlateTextA(text);
}

CString MessageDisplay::translate(const CString& text)
{
    return xlateText(text.GetString());
}
