// Helpers of the themed button's and menu's tests: a plain dialog of the window layer made from the
// tests' template, themed by a dialog painter and recording what its buttons tell it.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "vkuiutils/ToolkitTestSupport.h"

// The module the build compiles from the tests' dialogs and menus.
HINSTANCE kxButtonTestResources();

namespace uitest {

constexpr UINT kButtonDialog = 4300;
constexpr UINT kButtonMenu = 4301;
constexpr int kDrawnButton = 5;

// What the dialog heard, in order: "command ID CODE" (plus " menu" when the button's press landed
// in its menu part as the click arrived), "latch ID STATE".
inline std::vector<std::string>& dialogEvents()
{
    static std::vector<std::string> events;
    return events;
}

inline DlgPainter*& dialogPainter()
{
    static DlgPainter* painter = nullptr;
    return painter;
}

inline INT_PTR buttonDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        std::string event = "command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam));
        auto* button = dynamic_cast<CZelButton*>(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam)));
        if (button && button->isMenuPartPressed())
            event += " menu";
        dialogEvents().push_back(event);
        return TRUE;
    }
    if (message == kButtonLatchMessage) {
        dialogEvents().push_back("latch " + std::to_string(wParam) + " " + std::to_string(lParam));
        return TRUE;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && dialogPainter()) {
        return reinterpret_cast<INT_PTR>(dialogPainter()->getControlColors(
                dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    }
    if (message == WM_ERASEBKGND && dialogPainter())
        return dialogPainter()->eraseBackground(reinterpret_cast<HDC>(wParam), dialog);
    return FALSE;
}

// The tests' dialog, shown in the foreground with the theme of the screen given, its object
// reflecting owner drawing to the buttons' objects.
class ButtonDialog {
public:
    ButtonDialog()
    {
        dialogPainter() = &painter_;
        dialogEvents().clear();
        HWND window = CreateDialogParamW(kxButtonTestResources(), MAKEINTRESOURCE(kButtonDialog), nullptr,
                                         buttonDialogProc, 0);
        EXPECT_NE(window, nullptr);
        object_.SubclassWindow(window);
        SetForegroundWindow(window);
        pump();
    }
    ~ButtonDialog()
    {
        object_.DestroyWindow();
        dialogPainter() = nullptr;
    }
    ButtonDialog(const ButtonDialog&) = delete;
    ButtonDialog& operator=(const ButtonDialog&) = delete;

    CWnd* object() { return &object_; }
    HWND window() const { return object_.m_hWnd; }
    HWND item(int id) const { return GetDlgItem(object_.m_hWnd, id); }
    std::vector<std::string> take() { return std::exchange(dialogEvents(), {}); }

    // Moves the control to (x, y) of the dialog at the size and paints what is due.
    void place(int id, int x, int y, int width, int height)
    {
        MoveWindow(item(id), x, y, width, height, TRUE);
        pump();
    }
    // A pixel of the control, from its client coordinates.
    COLORREF pixel(int id, int x, int y) const
    {
        POINT p {x, y};
        ClientToScreen(item(id), &p);
        return platform::ui::screenPixel(p.x, p.y);
    }
    POINT screenPoint(int id, int x, int y) const
    {
        POINT p {x, y};
        ClientToScreen(item(id), &p);
        return p;
    }
    // How many pixels of the control's client rectangle part have the colour.
    int count(int id, const RECT& part, COLORREF color) const
    {
        int found = 0;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                found += pixel(id, x, y) == color;
        return found;
    }

private:
    DlgPainter painter_;
    CWnd object_;
};

}  // namespace uitest
