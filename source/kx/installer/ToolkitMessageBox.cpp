/*
 * Answers message boxes without showing them: the answer is worked out from the style alone, then
 * the box is logged and printed, and the caller continues at once.
 */
#include "source/kx/installer/ToolkitMessageBox.h"

#include <cstdio>

#include "platform/base/Utf8.h"
#include "platform/ui/dialog/DialogApi.h"
#include "zellibs/zelutils/log/Log.h"

int defaultMessageBoxAnswer(UINT style)
{
    // The buttons of each box type, left to right.
    static constexpr int kButtons[][3] = {
            {IDOK, IDOK, IDOK},             // MB_OK
            {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
            {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
            {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
            {IDYES, IDNO, IDNO},            // MB_YESNO
            {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    const UINT type = style & MB_TYPEMASK;
    // A type past the table, such as 6, has no row and answers IDOK.
    if (type >= std::size(kButtons))
        return IDOK;
    // The default button's number sits in bits 8 to 11: MB_YESNO | MB_DEFBUTTON2 is 0x104, so type
    // 4 and button 1 give IDNO. A fourth default button (3) falls back to the first.
    const UINT button = (style & MB_DEFMASK) >> 8;
    return kButtons[type][button < 3 ? button : 0];
}

int toolkitMessageBoxNoParent(const CString& text, const CString& caption, UINT style)
{
    const int answer = defaultMessageBoxAnswer(style);
    LogPrintf(u"Message box \"%s\" (style %u): %s; answered %d", caption.GetString(), style, text.GetString(), answer);
    std::fprintf(stderr, "%s: %s\n", platform::utf16ToUtf8Lossy(caption.str()).c_str(),
                 platform::utf16ToUtf8Lossy(text.str()).c_str());
    std::fflush(stderr);
    return answer;
}
