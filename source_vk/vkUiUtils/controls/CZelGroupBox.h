// A group box drawn as a one-pixel frame in the theme's text colour with its caption set into the
// top line, shortened with an ellipsis when it does not fit. A check box can take the caption's
// place: it sends WM_SETTEXT with no text and its size in wParam (width low, height high word).
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/mfc/CButton.h"
#include "platform/ui/mfc/MessageMap.h"

class CZelGroupBox : public CButton {
public:
    CZelGroupBox() = default;

    const CString& getCaption() const { return caption_; }  // as shown, perhaps shortened
    SIZE getCaptionSize() const { return SIZE {captionWidth_, captionHeight_}; }

protected:
    void PreSubclassWindow() override;

    void OnPaint();
    LRESULT OnSetText(WPARAM size, LPARAM text);
    void OnSize(UINT type, int width, int height);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    void readCaption();
    void measureCaption(HDC dc, int clientWidth);

    CString caption_;
    int captionWidth_ = 0;  // 0: not measured
    int captionHeight_ = 0;
};
