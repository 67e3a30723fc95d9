// The toolkit's check boxes and radio buttons: owner-drawn with the toolkit's marks, the caption
// placed by the button's alignment styles. It keeps its own check, unchecks the other automatic
// radio buttons of its group, ignores presses beside its mark and caption, sizes itself to its
// caption and tells a buddy group box how much of the box's top line it takes.
#pragma once

#include "platform/ui/mfc/CButton.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/MessageMap.h"

// lParam: the group box that shows the button on its top line. The button sizes itself and tells
// the box its size. Answers 0.
constexpr UINT kSetCheckBuddyMessage = 0xA3EB;

class CZelCheckRadioButton : public CButton {
    DECLARE_DYNAMIC(CZelCheckRadioButton)
public:
    CZelCheckRadioButton() = default;

    // Checked only by 1 (2, indeterminate, leaves it unchecked); a checked automatic radio button
    // unchecks the rest of its group. The second value is not used.
    virtual void setCheck(int value, int unused);

    bool isChecked() const { return checked_; }
    int getMarkKind() const { return markKind_; }  // 0 check box, 4 radio button, -1 before subclassing
    DWORD getButtonType() const { return buttonType_; }
    // Where presses count: the caption and the mark as last drawn (empty before the first draw).
    RECT getHitRect() const { return hitRect_; }
    // Where the caption is drawn, in client coordinates: the client area beside the mark.
    RECT getCaptionRoom() const;

    // Sizes the button to its caption within `width` pixels: as wide as the caption on one line when
    // that fits, else `width` wide with the caption wrapped (BS_MULTILINE) and as tall as its lines;
    // never lower than `minimumHeight`. Answers the new size. A wrapping button keeps this size
    // when its text or font changes, until the next call.
    SIZE fitCaptionWithin(int width, int minimumHeight);

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;

    BOOL OnClicked();
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnEnable(BOOL enable);
    void OnKillFocus(CWnd* next);
    UINT OnGetDlgCode();
    LRESULT OnGetCheck(WPARAM, LPARAM);
    LRESULT OnSetCheck(WPARAM value, LPARAM unused);
    LRESULT OnSetText(WPARAM, LPARAM);
    LRESULT OnSetFont(WPARAM, LPARAM);
    LRESULT OnSetBuddy(WPARAM, LPARAM buddy);

    DECLARE_MESSAGE_MAP()

private:
    enum Mark { kUnchecked, kChecked, kDisabledUnchecked, kDisabledChecked, kFocusedUnchecked, kFocusedChecked };

    void loadMarks();
    // Places the mark in `box` (out) and answers the caption's room beside it.
    RECT placeMarkAndCaption(const RECT& box, RECT& mark) const;
    void uncheckGroup();
    void fitToCaption(bool notifyBuddy);

    int markKind_ = -1;
    DWORD buttonType_ = 0;
    CBitmap marks_[6];
    int markWidth_ = 0;
    int markHeight_ = 0;
    RECT hitRect_ {};
    bool checked_ = false;
    HWND buddy_ = nullptr;
};

// True when the window's object is a toolkit check or radio button of the automatic radio type.
bool isToolkitAutoRadio(const CWnd* window);
