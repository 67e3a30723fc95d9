// The toolkit's plain static text. It remembers whether the program set its text itself (a
// WM_SETTEXT with wParam 0; the translation of window texts sends wParam 1) and answers that on
// ZTS_IS_TEXT_SET_BY_PROGRAM.
#pragma once

#include "platform/ui/mfc/CStatic.h"
#include "platform/ui/mfc/MessageMap.h"

// wParam and lParam 0; the answer is 1 when the program set the text, else 0.
constexpr UINT ZTS_IS_TEXT_SET_BY_PROGRAM = WM_USER + 1;

class CZelTextStatic : public CStatic {
    DECLARE_DYNAMIC(CZelTextStatic)
public:
    // An object made by the program belongs to it; the automatic theming of a dialog's children
    // makes ones that delete themselves with their windows (AutoDeleting).
    CZelTextStatic() = default;

    bool isTextSetByProgram() const { return textSetByProgram_; }

protected:
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnIsTextSetByProgram(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    bool textSetByProgram_ = false;
};
