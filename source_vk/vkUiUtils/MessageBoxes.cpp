#include "source_vk/vkUiUtils/MessageBoxes.h"

#include <cstdio>

#include "platform/base/Utf8.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

constexpr int kNoBox = 2;

int answerWithoutBox(const CString& text, const CString& caption, UINT style)
{
    LogPrintf(u"Message box \"%s\" (style %u) not shown: %s", caption.GetString(), style, text.GetString());
    std::fprintf(stderr, "%s: %s\n", platform::utf16ToUtf8Lossy(caption.str()).c_str(),
                 platform::utf16ToUtf8Lossy(text.str()).c_str());
    std::fflush(stderr);
    return kNoBox;
}

}  // namespace

int toolkitMessageBox(HWND, const CString& text, const CString& caption, UINT style, const MessageBoxOptions&)
{
    return answerWithoutBox(text, caption, style);
}

int toolkitMessageBoxNoParent(const CString& text, const CString& caption, UINT style)
{
    return toolkitMessageBox(nullptr, text, caption, style, MessageBoxOptions{});
}

int messageBoxWithFiltering(const CString& text, const CString& caption, UINT style, const MessageBoxOptions&)
{
    return answerWithoutBox(text, caption, style);
}

CString messageKindCaption(int kind)
{
    switch (kind) {
    case kMessageWarning: return xlateText(u"Warning");
    case kMessageError: return xlateText(u"Error");
    default: return xlateText(u"Info");
    }
}

UINT messageKindStyle(int kind)
{
    switch (kind) {
    case kMessageWarning: return 0x30;
    case kMessageError: return 0x10;
    default: return 0x40;
    }
}

void showMessageOfKind(const CString& text, int kind)
{
    toolkitMessageBoxNoParent(text, messageKindCaption(kind), messageKindStyle(kind));
}
