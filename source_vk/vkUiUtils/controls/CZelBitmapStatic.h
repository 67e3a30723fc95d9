// A static that shows a bitmap (page header pictures) on its parent's background.
#pragma once

#include "platform/ui/mfc/CStatic.h"
#include "platform/ui/mfc/MessageMap.h"

class CZelBitmapStatic : public CStatic {
public:
    // Owning: an image replaced by another or still shown when the window goes is deleted. An
    // image set again while it is shown stays.
    explicit CZelBitmapStatic(bool ownsImages) : ownsImages_(ownsImages) { }

protected:
    LRESULT OnSetImage(WPARAM type, LPARAM image);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    bool ownsImages_;
};
