// The framework's object over a "Static" window.
#pragma once

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/mfc/CWnd.h"

// Wraps a Static window showing text, a bitmap or an icon. The images are set and read with
// messages, so the object keeps no copy of the handles.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF)
    {
        return CWnd::Create(u"Static", text, style, rect, parent, id);
    }
    // The image shown before (the caller owns it again).
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
    // Answers the icon shown before, not the new one; as with bitmaps, the control does not
    // destroy it.
    HICON SetIcon(HICON icon)
    {
        return reinterpret_cast<HICON>(SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETIMAGE, IMAGE_ICON)); }
};
