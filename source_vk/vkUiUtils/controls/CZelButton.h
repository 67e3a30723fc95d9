// The toolkit's push button: owner-drawn, a raised or sunken two-band face in theme colours, an
// optional bitmap, drop-down arrow or split menu part, a check-box or radio mark for the check
// kinds, and its caption. Latching kinds stay pressed and tell their parent about latch changes.
// User-interface thread only.
#pragma once

#include "platform/ui/mfc/CButton.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/MessageMap.h"

// Posted to the parent when a latching kind (8, 9, 10, 13) changes its latch: wParam the control
// id, lParam 1 latched, 0 not.
constexpr UINT kButtonLatchMessage = 0xA397;

class CZelButton : public CButton {
public:
    // Kind 2, frame kind 2, focus style 0, caption in theme colour 24, no bitmap.
    CZelButton();
    ~CZelButton() override;

    // Kinds 0 to 13: 0 bare (no face), 1 raised, 2 raised without focus rectangle, 3 and 4 down
    // and up arrow, 5 as 3 without focus rectangle, 6 split (arrow and a separate menu part),
    // 7 as 6 without focus rectangle, 8 and 9 toggling latch (start latched), 10 check box,
    // 11 radio (latches, never unlatches by touch), 12 latching without focus rectangle, 13 as 8.
    // Kinds 8, 9 and 13 start latched, every other kind unlatched. A kind above 13 is refused.
    void setKind(int kind);
    int getKind() const { return kind_; }
    // 0 no caption, 1 and 2 one line, 3 and 4 word-wrapped lines; above 4 is refused (and leaves
    // no caption).
    void setFrameKind(int frameKind);
    // 0 no focus decoration, 2 focus rectangle and default-button frame allowed.
    void setFocusStyle(int style);
    // Loads bitmap `bitmapId` from `module` (null: the application's module, also the fallback)
    // and switches the caption off; an id of 0 or less removes the bitmap and shows the caption
    // on one line.
    void loadBitmap(int bitmapId, HINSTANCE module = nullptr);
    // Subclasses the parent's control `controlId`, then loads the bitmap; false when subclassing
    // failed.
    bool subclassAndLoadBitmap(UINT controlId, CWnd* parent, int bitmapId, HINSTANCE module = nullptr);
    // A bitmap of one ink on its key colour is drawn in the button's text colour (a title bar's
    // glyphs, which must read on the face of every colour scheme).
    void setGlyphBitmap(bool glyph) { glyph_ = glyph; }
    // Fills the face with this one colour instead of the two bands.
    void setSolidFill(COLORREF color);
    // Only kinds 8 to 13 latch; a change posts kButtonLatchMessage for kinds 8, 9, 10 and 13.
    void setLatched(bool latched);
    bool isLatched() const { return latched_; }
    // The last press of a split kind landed in its menu part; still true while the parent handles
    // the click that release sends.
    bool isMenuPartPressed() const { return menuPartPressed_; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void PreSubclassWindow() override;
    // The menu part shows released again (a menu button after its menu closed).
    void releaseMenuPart();

    BOOL OnEraseBkgnd(CDC* dc);
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct DrawState;
    bool looksPressed(UINT itemState) const;
    bool isSplit() const { return split_; }
    RECT menuPartRect(const RECT& client) const;
    bool hasVisibleCaption() const;
    void repaint();
    void drawFace(DrawState& state);
    void drawBitmapPart(DrawState& state);
    void drawMark(DrawState& state);
    void drawArrow(DrawState& state);
    void drawCaption(DrawState& state);
    void drawFocus(DrawState& state) const;
    void drawDefaultFrame(DrawState& state) const;

    int kind_ = 2;
    int frameKind_ = 2;
    int focusStyle_ = 0;
    COLORREF textColor_ = 0;
    int bitmapId_ = 0;
    CBitmap bitmap_;
    bool latched_ = false;
    bool hasText_ = true;
    bool multiLine_ = false;
    bool textDirty_ = true;
    bool textFits_ = false;
    bool arrow_ = false;
    bool split_ = false;
    bool menuPartPressed_ = false;
    bool noFace_ = false;
    bool glyph_ = false;
    bool flat_ = true;
    bool solidFill_ = false;
    COLORREF solidColor_ = 0;
    bool wasDefault_ = false;
    int arrowWidth_ = 18;
    int arrowHeight_ = 10;
    int arrowArea_ = 30;
    RECT bitmapRect_ {};
};

// Gives every push-button child of `parent` without a framework object a themed button that
// deletes itself (through flushDeferredButtons) once its window is gone: kind 2, focus style 2.
void subclassChildButtons(HWND parent);
// Deletes the themed buttons of subclassChildButtons whose windows were destroyed.
void flushDeferredButtons();
