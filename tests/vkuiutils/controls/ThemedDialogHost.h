// A plain dialog of the window layer for the toolkit's control tests: made from a template built in
// the test (the layer's fixed test font), shown, its background and its controls' colours from the
// toolkit's dialog painter, and every command its controls send recorded after the controls'
// own handling.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform_ui/dialog/DialogTestSupport.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace themedtest {

inline platform::ui::DialogItemDescription button(DWORD style, int id, const char16_t* text, short x, short y,
                                                  short cx, short cy)
{
    return uitest::control(0x80, style, id, text, x, y, cx, cy);
}

inline platform::ui::DialogItemDescription picture(int id, short x, short y, short cx, short cy)
{
    return uitest::control(0x82, SS_BITMAP, id, u"", x, y, cx, cy);
}

// A dialog of 150 x 100 units in the fixed test font, at the top-left of the screen.
inline platform::ui::DialogDescription dialogOf(std::vector<platform::ui::DialogItemDescription> items)
{
    platform::ui::DialogDescription d;
    d.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
    d.cx = 150;
    d.cy = 100;
    d.pointSize = 8;
    d.typeface = kTestFontFace;
    d.items = std::move(items);
    return d;
}

class ThemedDialogHost : public CDialog {
public:
    explicit ThemedDialogHost(const platform::ui::DialogDescription& description)
        : bytes_(platform::ui::writeDialogTemplate(description))
    {
        CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data()));
        ::SetForegroundWindow(m_hWnd);
        uitest::pump();
    }
    ~ThemedDialogHost() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    HWND item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // What reached the dialog: "clicked ID" for BN_CLICKED, "menu ID" for a menu's command, other
    // codes as "command ID CODE".
    std::vector<std::string> takeCommands() { return std::exchange(commands_, {}); }

    // The control's window rectangle in the dialog's client coordinates.
    RECT placeOf(HWND control) const
    {
        RECT r {};
        ::GetWindowRect(control, &r);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        return r;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT type);

    DECLARE_MESSAGE_MAP()

private:
    std::vector<BYTE> bytes_;
    DlgPainter painter_;
    std::vector<std::string> commands_;
};

// A point of the control, in screen coordinates, from its client coordinates.
inline POINT screenPoint(HWND control, int x, int y)
{
    POINT p {x, y};
    ::ClientToScreen(control, &p);
    return p;
}

// The text's one-line extent in the control's font.
inline SIZE textExtent(HWND control, const std::u16string& text)
{
    HDC dc = ::GetDC(control);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return size;
}

inline COLORREF pixelOf(HWND control, int x, int y)
{
    const POINT p = screenPoint(control, x, y);
    return platform::ui::screenPixel(p.x, p.y);
}

// While it lives the controls click: the click's wave file is on the device (the sound table is
// built once per process from the program folder "\\Program", as the sound tests build it).
class ClickSoundOn {
public:
    explicit ClickSoundOn(const TempDeviceRoot& device) : moduleFolder_(AppFolders::instance().getModuleFolder())
    {
        AppFolders::instance().setModuleFolder(u"\\Program", 0);
        std::string path = platform::utf16ToUtf8Lossy(std::u16string_view(getSoundPath(kClickSound).GetString()));
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        EXPECT_EQ(path.rfind("/Program/", 0), 0u) << path;
        if (path.rfind("/Program/", 0) == 0)
            device.write(path.substr(1), "RIFF");
        setClickSound(true);
    }
    ~ClickSoundOn()
    {
        setClickSound(false);
        AppFolders::instance().setModuleFolder(moduleFolder_, 0);
    }
    ClickSoundOn(const ClickSoundOn&) = delete;
    ClickSoundOn& operator=(const ClickSoundOn&) = delete;

private:
    CString moduleFolder_;
};

inline void tapAt(HWND control, int x, int y)
{
    platform::ui::tap(screenPoint(control, x, y));
    uitest::pump();
}

}  // namespace themedtest
