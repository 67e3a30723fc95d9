// The popup of accented letters that a long press on a letter key of the soft keyboard opens: one
// button per letter of the key's set, in rows of up to four just above the pressed key. A tap on a
// letter sends it to the keyboard (kAccentLetterChosenMessage); a tap elsewhere closes the popup.
#pragma once

#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/keyboard/AccentLetters.h"

class KeySetADlg : public CDlgBase {
public:
    // `keyboard` is also the parent. The rectangles are in screen coordinates: the pressed key,
    // and the area the popup covers. `set` is 1 to 13.
    KeySetADlg(CWnd* keyboard, int set, const RECT& keyRect, const RECT& areaRect, bool lowerCase);
    ~KeySetADlg() override;

    // True when the id is one of the set's key ids among its first `key count` letters; false with
    // a DBGCHK report for a set outside 1 to 13.
    bool isSetKey(UINT controlId) const;
    // Places the buttons in rows of up to four above the key rectangle, kept inside the popup, and
    // gives each its letter and the shared dialog font.
    void layoutKeys();

    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnInitDialog() override;
    LRESULT answerToolkitQuery(WPARAM wParam, LPARAM lParam) override;

    unsigned keyCount() const { return keyCount_; }

protected:
    LRESULT onErasePattern(WPARAM wParam, LPARAM lParam);
    LRESULT onButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT onButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT onScreenTypeChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CWnd* keyboard_;
    RECT keyRect_;
    RECT areaRect_;
    bool pressed_ = false;
    int set_;
    unsigned keyCount_ = 0;
    int gap_ = 0;
    bool lowerCase_;
};
