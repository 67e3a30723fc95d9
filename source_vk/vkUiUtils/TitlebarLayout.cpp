// Where the title bar and its slots go: attaching to a dialog (full screen, without the platform's
// caption and frame), the slots' rectangles from both edges, and the buttons' child controls.
#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/TitlebarParts.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/layout/DialogScaling.h"
#include "zellibs/zelutils/log/Log.h"

using titlebar_parts::kTitleLeftSlots;
using titlebar_parts::kTitleTextMargin;
using titlebar_parts::titleRectHeight;
using titlebar_parts::titleRectWidth;

namespace {

constexpr DWORD kTitleImageButtonStyle = 0x5001010E;  // child, visible, tab stop, notify, bitmap
constexpr DWORD kTitleDrawnButtonStyle = 0x5001000B;  // child, visible, tab stop, owner-drawn
constexpr DWORD kTitleFrameStyles = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kTitleFrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// Other style bits are kept and a second call changes nothing more, which matters because
// attachToDialog and setFullScreen can both run it on the same window.
void stripWindowFrame(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~kTitleFrameStyles) | DS_CENTER));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(exStyle & ~kTitleFrameExStyles));
}

// Measures in pixels, without any margin. The font must be selected before the measurement, and
// the DC gets its old font back before it is released.
int titleTextWidth(HWND window, HFONT font, const CString& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size {};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size.cx;
}

}  // namespace

// Modes 0 and 3 take the font, 2 leaves font_ as it was, and 3 also keeps the menu bar. With any
// other mode only the owner and the bar's rectangle are recorded: attached_ is not set, and
// without it layout and openSlotMenu return at once.
void Titlebar::attach(CWnd* owner, CFont* font, int mode)
{
    owner_ = owner;
    RECT client {};
    if (owner && owner->m_hWnd)
        GetClientRect(owner->m_hWnd, &client);
    // An owner without a window leaves the client rectangle empty, so the bar gets width 0 and
    // draw skips it.
    barRect_ = RECT {0, 0, titleRectWidth(client), getTitleBarHeight()};
    if (mode != 0 && mode != 2 && mode != 3)
        return;
    // A null font clears font_, and barFont then falls back to the shared dialog font.
    if (mode != 2)
        font_ = font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
    if (mode == 3)
        keepMenuBar_ = true;
    attached_ = true;
    layout();
}

// The frame is stripped and the dialog fitted to the screen only on a non-standard screen and when
// the dialog is not laid out as a child. The full-screen step at the end is run in either case.
void Titlebar::attachToDialog(CDialog* dialog, bool childLayout)
{
    if (!dialog || !dialog->m_hWnd) {
        DBGCHK("no dialog to attach the title bar to");
        return;
    }
    if (isNonStandardScreen() && !childLayout) {
        stripWindowFrame(dialog->m_hWnd);
        const auto* host = dynamic_cast<const TitlebarHost*>(dialog);
        const SIZE design = host ? host->titlebarTemplateSize() : SIZE {};
        // A dialog that is no TitlebarHost has the design size 0 and is not scaled.
        if (design.cy > 0)
            fitDialogToRect(dialog->m_hWnd, getFullScreenRect(), design);
    }
    setFullScreen(dialog, true);
}

// Works in one direction only: with `on` false it returns without restoring the frame, size or
// menu bar. A TitlebarHost can also refuse through titlebarFullScreen.
void Titlebar::setFullScreen(CWnd* dialog, bool on)
{
    if (!dialog || !dialog->m_hWnd) {
        DBGCHK("full-screen mode without a dialog");
        return;
    }
    const auto* host = dynamic_cast<const TitlebarHost*>(dialog);
    if (!on || (host && !host->titlebarFullScreen()))
        return;
    HWND window = dialog->m_hWnd;
    SetForegroundWindow(window);
    setShellFullScreen(window, false);
    SHDoneButton(window, SHDB_HIDE);
    // Set by attach in mode 3, so attach has to run before this for the menu bar to stay visible.
    if (!keepMenuBar_) {
        if (HWND menuBar = SHFindMenuBar(window))
            ShowWindow(menuBar, SW_HIDE);
    }
    stripWindowFrame(window);
    const RECT screen = getFullScreenRect();
    // Only the size of the screen rectangle is used; the window goes to 0, 0.
    MoveWindow(window, 0, 0, titleRectWidth(screen), titleRectHeight(screen), TRUE);
}

// Each activation takes the full screen again, since another window may have changed it meanwhile.
// Deactivation only records the state.
void Titlebar::onActivate(bool active)
{
    active_ = active;
    if (owner_)
        setFullScreen(owner_, active);
}

// A slot can be seen through its child control and through the bar painted by the owner, so both
// windows are invalidated. Neither background is erased first, which avoids flicker.
void Titlebar::repaintSlot(const TitleSlot& slot)
{
    if (slot.button && slot.button->control && IsWindow(slot.button->control))
        InvalidateRect(slot.button->control, nullptr, FALSE);
    if (owner_ && owner_->m_hWnd)
        InvalidateRect(owner_->m_hWnd, &slot.rect, FALSE);
}

// Places left slots from the left edge and right slots from the right edge, then gives the caption
// what remains between them. Slots that are hidden or empty take no room and keep their old
// rectangle. The owner must be set, which layout checks.
void Titlebar::layoutSlots()
{
    const TitlebarMetrics& m = getTitleBarMetrics();
    HWND window = owner_->m_hWnd;
    // Needs a slot with an image or a button. Only a text button is measured here, and its width
    // is stored: with a minimum of 72, a text of 80 gives 90 and a text of 40 gives 72. A button
    // with a bitmap id and no loaded picture keeps the width it already has.
    auto widthOf = [&](TitleSlot& slot) {
        if (slot.image)
            return slot.image->width;
        TitleButton& button = *slot.button;
        if (!button.normalImage && button.bitmapId == 0) {
            const HFONT font = font_ ? font_ : getNormalDialogFont();
            button.width = std::max(m.buttonWidth, titleTextWidth(window, font, button.text) + kTitleTextMargin);
        }
        return button.width;
    };
    const LONG top = barRect_.top;
    const LONG bottom = barRect_.bottom;
    TitleSlot* caption = nullptr;
    LONG x = barRect_.left;
    // The loop ends at the first visible caption, so left slots after it are not placed.
    for (int i = 0; i < kTitleLeftSlots && !caption; ++i) {
        TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (!slot || !slot->visible)
            continue;
        if (slot->caption) {
            // The right edge is not known until the right slots are placed, so the caption starts
            // with width 0.
            slot->rect = RECT {x, top, x, bottom};
            caption = slot;
        } else if (slot->image || slot->button) {
            const int width = widthOf(*slot);
            slot->rect = RECT {x, top, x + width, bottom};
            // With a gap of 4, a first slot of width 60 covers 0 to 60 and the next one starts at
            // 64.
            x += width + m.gap;
        }
    }
    x = barRect_.right;
    // The last slot touches the bar's right edge and the others follow inwards. With a right edge
    // of 480, a width of 72 and a gap of 4, it covers 408 to 480 and the next one ends at 404.
    for (int i = kSlotCount - 1; i >= kTitleLeftSlots; --i) {
        TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (!slot || !slot->visible || !(slot->image || slot->button))
            continue;
        const int width = widthOf(*slot);
        slot->rect = RECT {x - width, top, x, bottom};
        x -= width + m.gap;
    }
    // The gap has already been taken off x, so the caption stops short of the nearest right slot.
    if (caption)
        caption->rect.right = x;
}

// Creates the button's child control at the first layout and only moves, shows or hides it
// afterwards. The slot must have a button, and its rectangle must already be set by layoutSlots.
void Titlebar::placeControl(TitleSlot& slot)
{
    TitleButton& button = *slot.button;
    const RECT& r = slot.rect;
    if (button.control && IsWindow(button.control)) {
        MoveWindow(button.control, r.left, r.top, titleRectWidth(r), titleRectHeight(r), TRUE);
        ShowWindow(button.control, slot.visible ? SW_SHOW : SW_HIDE);
        return;
    }
    HWND owner = owner_->m_hWnd;
    // For a child window the menu parameter carries the control's id, so a click reaches the owner
    // as WM_COMMAND with the button's command.
    HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.command));
    // A button with a loaded picture becomes a static bitmap control; the others become
    // owner-drawn buttons painted by the subclassing `themed` object.
    if (button.normalImage) {
        button.control = CreateWindowExW(0, u"Static", u"", kTitleImageButtonStyle, r.left, r.top, titleRectWidth(r),
                                         titleRectHeight(r), owner, id, nullptr, nullptr);
        if (!button.control) {
            DBGCHK("the title-bar picture button was not made");
            return;
        }
        SendMessageW(button.control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(button.normalImage->bitmap));
    } else {
        button.control = CreateWindowExW(0, u"Button", u"", kTitleDrawnButtonStyle, r.left, r.top, titleRectWidth(r),
                                         titleRectHeight(r), owner, id, nullptr, nullptr);
        if (!button.control || !button.themed->SubclassWindow(button.control)) {
            DBGCHK("the title-bar button was not made");
            return;
        }
        if (button.bitmapId != 0) {
            // On a face the glyph takes the face's text colour; a bare picture is drawn as it is.
            if (button.bitmapOption)
                button.themed->setKind(0);
            else
                button.themed->setGlyphBitmap(true);
            button.themed->loadBitmap(button.bitmapId, button.module);
        } else {
            SetWindowTextW(button.control, button.text.GetString());
            HFONT font = slot.caption ? getBoldDialogFont() : getNormalDialogFont();
            SendMessageW(button.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
    }
    // Both control styles contain the visible bit, so the control of a hidden slot has to be
    // hidden after it is made.
    if (!slot.visible)
        ShowWindow(button.control, SW_HIDE);
}

void Titlebar::layout()
{
    if (!attached_ || !owner_ || !owner_->m_hWnd)
        return;
    // The rectangles come first because placeControl reads them.
    layoutSlots();
    for (auto& slot : slots_) {
        if (slot && slot->button)
            placeControl(*slot);
    }
    // The whole bar is repainted, because a moved slot also leaves its old place to be covered.
    InvalidateRect(owner_->m_hWnd, &barRect_, FALSE);
}
