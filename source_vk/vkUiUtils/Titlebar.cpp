#include "source_vk/vkUiUtils/Titlebar.h"

#include <algorithm>
#include <optional>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "source_vk/vkUiUtils/layout/DialogScaling.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"

namespace {

constexpr int kTitleLeftSlots = 9;
constexpr DWORD kTitleImageButtonStyle = 0x5001010E;  // child, visible, tab stop, notify, bitmap
constexpr DWORD kTitleDrawnButtonStyle = 0x5001000B;  // child, visible, tab stop, owner-drawn
constexpr DWORD kTitleFrameStyles = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kTitleFrameExStyles = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
constexpr int kTitleTextMargin = 10;
constexpr int kTitleCaptionLength = 100;

std::optional<TitlebarMetrics>& barMetrics()
{
    static std::optional<TitlebarMetrics> metrics;
    return metrics;
}

TitlebarMetrics metricsForScreen()
{
    const bool qvga = getScreenType() == SCREEN_QVGA;
    TitlebarMetrics m;
    m.gap = qvga ? 2 : 4;
    m.barHeight = qvga ? 25 : 52;
    m.buttonHeight = qvga ? 23 : 50;
    m.buttonWidth = m.barHeight * 13 / 10;
    if (!qvga)
        m.buttonWidth = std::max(m.buttonWidth, 72);
    return m;
}

struct BarPicture {
    HBITMAP bitmap = nullptr;
    DWORD id = 0;
    SIZE size {};
    bool tried = false;
};

BarPicture& barPicture()
{
    static BarPicture picture;
    return picture;
}

ScreenIdTriple barPictureIds(int scheme)
{
    switch (scheme) {
    case 1:
        return {13021, 13041, 13031};
    case 2:
        return {13022, 13042, 13032};
    case 3:
        return {13023, 13043, 13033};
    case 4:
        return {13024, 13044, 13034};
    default:
        return {13020, 13040, 13030};
    }
}

void dropBarPicture()
{
    BarPicture& picture = barPicture();
    if (picture.bitmap)
        DeleteObject(picture.bitmap);
    picture.bitmap = nullptr;
    picture.id = 0;
    picture.size = SIZE {};
}

// Removes the items that open submenus without destroying the submenus (they belong to whoever
// made them), then destroys the menu.
void destroySlotMenu(HMENU menu)
{
    if (!menu)
        return;
    for (int i = getMenuItemCount(menu) - 1; i >= 0; --i) {
        if (GetSubMenu(menu, i))
            RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    DestroyMenu(menu);
}

void stripWindowFrame(HWND window)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~kTitleFrameStyles) | DS_CENTER));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    SetWindowLongW(window, GWL_EXSTYLE, static_cast<LONG>(exStyle & ~kTitleFrameExStyles));
}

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

int titleRectWidth(const RECT& r)
{
    return r.right - r.left;
}

int titleRectHeight(const RECT& r)
{
    return r.bottom - r.top;
}

}  // namespace

SlotImage::SlotImage(HBITMAP image) : bitmap(image)
{
    BITMAP info {};
    if (bitmap && GetObjectW(bitmap, sizeof(info), &info)) {
        width = info.bmWidth;
        height = info.bmHeight;
    }
}

SlotImage::~SlotImage()
{
    if (bitmap)
        DeleteObject(bitmap);
}

TitleButton::TitleButton()
{
    const TitlebarMetrics& m = getTitleBarMetrics();
    width = m.buttonWidth;
    height = m.buttonHeight;
}

TitleButton::~TitleButton()
{
    if (themed && themed->m_hWnd)
        themed->DestroyWindow();
    else if (control && IsWindow(control))
        DestroyWindow(control);
    destroySlotMenu(menu);
}

Titlebar::Titlebar() = default;

Titlebar::~Titlebar()
{
    clearSlots();
}

int Titlebar::slotIndex(char letter)
{
    if (letter >= 'A' && letter <= 'I')
        return letter - 'A';
    if (letter >= 'R' && letter <= 'Z')
        return kTitleLeftSlots + (letter - 'R');
    return -1;
}

char Titlebar::slotLetter(int index)
{
    if (index < 0 || index >= kSlotCount)
        return 0;
    return static_cast<char>(index < kTitleLeftSlots ? 'A' + index : 'R' + (index - kTitleLeftSlots));
}

void Titlebar::clearSlots()
{
    for (int i = 0; i < kSlotCount; ++i)
        releaseSlot(i);
}

void Titlebar::releaseSlot(int index)
{
    slots_[static_cast<size_t>(index)].reset();
}

TitleSlot* Titlebar::slotOf(char letter) const
{
    const int index = slotIndex(letter);
    return index < 0 ? nullptr : slots_[static_cast<size_t>(index)].get();
}

TitleButton* Titlebar::buttonOf(char letter) const
{
    TitleSlot* slot = slotOf(letter);
    return slot ? slot->button.get() : nullptr;
}

const TitleSlot* Titlebar::getSlot(char letter) const
{
    return slotOf(letter);
}

void Titlebar::attach(CWnd* owner, CFont* font, int mode)
{
    owner_ = owner;
    RECT client {};
    if (owner && owner->m_hWnd)
        GetClientRect(owner->m_hWnd, &client);
    barRect_ = RECT {0, 0, titleRectWidth(client), getTitleBarHeight()};
    if (mode != 0 && mode != 2 && mode != 3)
        return;
    if (mode != 2)
        font_ = font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
    if (mode == 3)
        keepMenuBar_ = true;
    attached_ = true;
    layout();
}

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
        if (design.cy > 0)
            fitDialogToRect(dialog->m_hWnd, getFullScreenRect(), design);
    }
    setFullScreen(dialog, true);
}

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
    if (!keepMenuBar_) {
        if (HWND menuBar = SHFindMenuBar(window))
            ShowWindow(menuBar, SW_HIDE);
    }
    stripWindowFrame(window);
    const RECT screen = getFullScreenRect();
    MoveWindow(window, 0, 0, titleRectWidth(screen), titleRectHeight(screen), TRUE);
}

void Titlebar::onActivate(bool active)
{
    active_ = active;
    if (owner_)
        setFullScreen(owner_, active);
}

char Titlebar::setSlotImage(char letter, HBITMAP bitmap)
{
    int index = slotIndex(letter);
    if (letter == 0) {
        for (index = 0; index < kSlotCount && slots_[static_cast<size_t>(index)]; ++index) { }
    }
    if (index < 0 || index >= kSlotCount) {
        if (bitmap)
            DeleteObject(bitmap);
        return 0;
    }
    auto& slot = slots_[static_cast<size_t>(index)];
    if (!slot)
        slot = std::make_unique<TitleSlot>();
    slot->image = std::make_unique<SlotImage>(bitmap);
    return slotLetter(index);
}

void Titlebar::replaceSlotImage(char letter, HBITMAP bitmap)
{
    TitleSlot* slot = slotOf(letter);
    if (!slot) {
        if (bitmap)
            DeleteObject(bitmap);
        return;
    }
    slot->image = std::make_unique<SlotImage>(bitmap);
    repaintSlot(*slot);
}

char Titlebar::setCaptionSlot(char letter, LPCWSTR text)
{
    int index = slotIndex(letter);
    if (letter == 0) {
        for (index = 0; index < kSlotCount && slots_[static_cast<size_t>(index)]; ++index) { }
    }
    if (index < 0 || index >= kSlotCount)
        return 0;
    auto& slot = slots_[static_cast<size_t>(index)];
    if (!slot)
        slot = std::make_unique<TitleSlot>();
    slot->caption = true;
    slot->captionText = text ? CString(text) : CString();
    return slotLetter(index);
}

void Titlebar::setCaption(LPCWSTR text)
{
    for (int i = 0; i < kSlotCount; ++i) {
        const TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (slot && slot->caption) {
            if (slot->button)
                setSlotText(slotLetter(i), text);
            break;
        }
    }
    if (owner_ && owner_->m_hWnd)
        InvalidateRect(owner_->m_hWnd, &barRect_, FALSE);
}

void Titlebar::setSlotText(char letter, LPCWSTR text)
{
    TitleSlot* slot = slotOf(letter);
    if (!slot || !slot->button)
        return;
    slot->button->text = text ? CString(text) : CString();
    if (slot->button->control && IsWindow(slot->button->control))
        SetWindowTextW(slot->button->control, slot->button->text.GetString());
    repaintSlot(*slot);
}

void Titlebar::setSlotBitmap(char letter, int bitmapId, HINSTANCE module)
{
    TitleButton* button = buttonOf(letter);
    if (!button || button->bitmapId == 0)
        return;
    button->bitmapId = bitmapId;
    button->module = module;
    if (button->themed && button->themed->m_hWnd)
        button->themed->loadBitmap(bitmapId, module);
    if (TitleSlot* slot = slotOf(letter))
        repaintSlot(*slot);
}

bool Titlebar::hasSlot(char letter) const
{
    return slotOf(letter) != nullptr;
}

bool Titlebar::isCommandSlot(int command) const
{
    auto holds = [&](int index) {
        const TitleSlot* slot = slots_[static_cast<size_t>(index)].get();
        return slot && slot->button && slot->button->command == command;
    };
    for (int i = kSlotCount - 1; i >= kTitleLeftSlots; --i) {
        if (holds(i))
            return true;
    }
    for (int i = 0; i < kTitleLeftSlots; ++i) {
        if (holds(i))
            return true;
    }
    return false;
}

CZelButton* Titlebar::getSlotButton(char letter) const
{
    TitleButton* button = buttonOf(letter);
    return button ? button->themed.get() : nullptr;
}

void Titlebar::setSlotButtonChecked(char letter, bool checked)
{
    if (CZelButton* button = getSlotButton(letter))
        button->setLatched(checked);
}

bool Titlebar::isSlotButtonChecked(char letter) const
{
    CZelButton* button = getSlotButton(letter);
    return button && button->isLatched();
}

char Titlebar::highestFreeLetter() const
{
    for (int i = kSlotCount - 1; i >= 0; --i) {
        if (!slots_[static_cast<size_t>(i)])
            return slotLetter(i);
    }
    return 0;
}

void Titlebar::setSlotMenu(char letter, HMENU menu)
{
    TitleButton* button = buttonOf(letter);
    if (!button) {
        DBGCHK("a menu for a slot without a button");
        return;
    }
    // Storing the slot's own menu again must not destroy it first.
    if (button->menu == menu)
        return;
    destroySlotMenu(button->menu);
    button->menu = menu;
}

HMENU Titlebar::getSlotMenu(char letter) const
{
    TitleButton* button = buttonOf(letter);
    return button ? button->menu : nullptr;
}

bool Titlebar::insertMenuItem(char letter, LPCWSTR text, UINT command, int position, UINT flags)
{
    TitleButton* button = buttonOf(letter);
    if (!button) {
        DBGCHK("a menu item for a slot without a button");
        return false;
    }
    if (!button->menu)
        button->menu = CreatePopupMenu();
    if (!InsertMenuW(button->menu, static_cast<UINT>(position), flags, command, text)) {
        DBGCHK("the menu item was not inserted");
        return false;
    }
    return true;
}

bool Titlebar::insertMenuSeparator(char letter, int position)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu) {
        DBGCHK("a separator for a slot without a menu");
        return false;
    }
    const int before = position < 0 ? getMenuItemCount(menu) - 1 : position - 1;
    if (isSeparatorAt(menu, before))
        return true;
    if (!InsertMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) {
        DBGCHK("the separator was not inserted");
        return false;
    }
    return true;
}

void Titlebar::removeMenuItem(char letter, UINT position, UINT flags)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return;
    RemoveMenu(menu, position, flags);
    // The state query answers 0 past the last item, so an emptied menu ends both loops.
    while (isSeparatorAt(menu, 0))
        RemoveMenu(menu, 0, MF_BYPOSITION);
    while (isSeparatorAt(menu, getMenuItemCount(menu) - 1))
        RemoveMenu(menu, static_cast<UINT>(getMenuItemCount(menu) - 1), MF_BYPOSITION);
}

void Titlebar::removeMenuItemsFrom(char letter, int first, int keep)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return;
    for (int i = getMenuItemCount(menu) - 1 - std::max(keep, 0); i >= std::max(first, 0); --i)
        RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
}

int Titlebar::findMenuItem(char letter, UINT command) const
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return -1;
    for (int i = getMenuItemCount(menu) - 1; i >= 0; --i) {
        if (getMenuItemId(menu, i) == static_cast<int>(command))
            return i;
    }
    return -1;
}

bool Titlebar::checkMenuItem(char letter, UINT command, bool checked)
{
    HMENU menu = getSlotMenu(letter);
    if (!menu)
        return false;
    const DWORD before = CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    return before != 0xFFFFFFFFu && (before & MF_CHECKED) != 0;
}

int Titlebar::openSlotMenu(char letter, int placement, bool returnCommand)
{
    TitleSlot* slot = slotOf(letter);
    if (!attached_ || !owner_ || !slot || !slot->button || !slot->button->menu)
        return 0;
    TitleButton& button = *slot->button;
    auto showPressed = [&](bool pressed) {
        button.notPressed = !pressed;
        if (button.pressedImage && button.normalImage && button.control && IsWindow(button.control)) {
            HBITMAP image = pressed ? button.pressedImage->bitmap : button.normalImage->bitmap;
            SendMessageW(button.control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
        }
        repaintSlot(*slot);
    };
    showPressed(true);
    SetForegroundWindow(owner_->m_hWnd);
    POINT corner {placement == 1 ? slot->rect.right : slot->rect.left, slot->rect.bottom};
    ClientToScreen(owner_->m_hWnd, &corner);
    const UINT flags = (placement == 1 ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | (returnCommand ? TPM_RETURNCMD : 0);
    const int minimumWidth = placement == 2 ? titleRectWidth(slot->rect) : 0;
    CMenu source;
    source.Attach(button.menu);
    const int result = trackMenu(&source, flags, corner.x, corner.y, owner_, minimumWidth);
    source.Detach();
    // The slot may have been released while the menu was open.
    if (slotOf(letter) == slot && slot->button.get() == &button)
        showPressed(false);
    if (owner_->m_hWnd)
        PostMessageW(owner_->m_hWnd, WM_NULL, 0, 0);
    return result;
}

HFONT Titlebar::barFont() const
{
    return font_ ? font_ : getDialogFont();
}

void Titlebar::repaintSlot(const TitleSlot& slot)
{
    if (slot.button && slot.button->control && IsWindow(slot.button->control))
        InvalidateRect(slot.button->control, nullptr, FALSE);
    if (owner_ && owner_->m_hWnd)
        InvalidateRect(owner_->m_hWnd, &slot.rect, FALSE);
}

void Titlebar::layoutSlots()
{
    const TitlebarMetrics& m = getTitleBarMetrics();
    HWND window = owner_->m_hWnd;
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
    for (int i = 0; i < kTitleLeftSlots && !caption; ++i) {
        TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (!slot || !slot->visible)
            continue;
        if (slot->caption) {
            slot->rect = RECT {x, top, x, bottom};
            caption = slot;
        } else if (slot->image || slot->button) {
            const int width = widthOf(*slot);
            slot->rect = RECT {x, top, x + width, bottom};
            x += width + m.gap;
        }
    }
    x = barRect_.right;
    for (int i = kSlotCount - 1; i >= kTitleLeftSlots; --i) {
        TitleSlot* slot = slots_[static_cast<size_t>(i)].get();
        if (!slot || !slot->visible || !(slot->image || slot->button))
            continue;
        const int width = widthOf(*slot);
        slot->rect = RECT {x - width, top, x, bottom};
        x -= width + m.gap;
    }
    if (caption)
        caption->rect.right = x;
}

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
    HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.command));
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
    if (!slot.visible)
        ShowWindow(button.control, SW_HIDE);
}

void Titlebar::layout()
{
    if (!attached_ || !owner_ || !owner_->m_hWnd)
        return;
    layoutSlots();
    for (auto& slot : slots_) {
        if (slot && slot->button)
            placeControl(*slot);
    }
    InvalidateRect(owner_->m_hWnd, &barRect_, FALSE);
}

void Titlebar::draw(CDC* dc, bool drawButtonImages)
{
    if (!owner_ || !owner_->m_hWnd || !dc || !dc->m_hDC)
        return;
    const int width = titleRectWidth(barRect_);
    const int height = titleRectHeight(barRect_);
    if (width <= 0 || height <= 0)
        return;
    BarPicture& picture = barPicture();
    if (isOwnBrandSkin() && !picture.tried)
        loadTitleBarBitmap();
    HBITMAP buffer = CreateCompatibleBitmap(dc->m_hDC, width, height);
    {
        CDlgMemDC bar(dc->m_hDC, buffer);
        if (!bar.isValid()) {
            DeleteObject(buffer);
            return;
        }
        drawBackground(bar);
        drawSlots(bar, drawButtonImages);
        BitBlt(dc->m_hDC, barRect_.left, barRect_.top, width, height, bar, 0, 0, SRCCOPY);
    }
    DeleteObject(buffer);
}

void Titlebar::drawBackground(HDC dc) const
{
    const BarPicture& picture = barPicture();
    const int width = titleRectWidth(barRect_);
    const int height = titleRectHeight(barRect_);
    if (isOwnBrandSkin() && picture.bitmap) {
        CDlgMemDC source(dc, picture.bitmap);
        if (source.isValid()) {
            if (picture.size.cx < width || picture.size.cy < height)
                StretchBlt(dc, barRect_.left, barRect_.top, width, height, source, 0, 0, picture.size.cx,
                           picture.size.cy, SRCCOPY);
            else
                BitBlt(dc, barRect_.left, barRect_.top, width, height, source, 0, 0, SRCCOPY);
            return;
        }
    }
    HBRUSH brush = CreateSolidBrush(getThemeColor(9));
    FillRect(dc, &barRect_, brush);
    DeleteObject(brush);
}

void Titlebar::drawSlots(HDC dc, bool drawButtonImages) const
{
    SetTextColor(dc, getThemeColor(10));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = SelectObject(dc, barFont());
    auto centred = [](const RECT& r, const SlotImage& image) {
        return POINT {r.left + (titleRectWidth(r) - image.width) / 2, r.top + (titleRectHeight(r) - image.height) / 2};
    };
    for (const auto& slot : slots_) {
        if (!slot || !slot->visible)
            continue;
        const RECT& r = slot->rect;
        if (slot->image) {
            const POINT at = centred(r, *slot->image);
            drawBitmapTransparent(dc, at.x, at.y, slot->image->width, slot->image->height, slot->image->bitmap, 100);
        } else if (slot->button && slot->button->normalImage) {
            const TitleButton& button = *slot->button;
            if (!drawButtonImages)
                continue;
            const SlotImage& image =
                    !button.notPressed && button.pressedImage ? *button.pressedImage : *button.normalImage;
            const POINT at = centred(r, image);
            CDlgMemDC source(dc, image.bitmap);
            if (source.isValid())
                BitBlt(dc, at.x, at.y, image.width, image.height, source, 0, 0, SRCCOPY);
        } else if (slot->caption && !slot->button) {
            WCHAR text[kTitleCaptionLength + 1] {};
            GetWindowTextW(owner_->m_hWnd, text, kTitleCaptionLength + 1);
            RECT place = r;
            place.left += kTitleTextMargin + (getScreenType() == SCREEN_IC ? kTitleTextMargin : 0);
            DrawTextW(dc, text, -1, &place, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    SelectObject(dc, previousFont);
}

namespace {

std::unique_ptr<TitleButton> makeTitleButton(LPCWSTR text, int command)
{
    auto button = std::make_unique<TitleButton>();
    button->themed = std::make_unique<CZelButton>();
    button->command = command;
    button->text = text ? CString(text) : CString();
    return button;
}

}  // namespace

char Titlebar::addButton(char letter, std::unique_ptr<TitleButton> button)
{
    int index = slotIndex(letter);
    if (index < 0 || slots_[static_cast<size_t>(index)])
        index = slotIndex(highestFreeLetter());
    if (index < 0)
        return 0;
    auto slot = std::make_unique<TitleSlot>();
    slot->button = std::move(button);
    slots_[static_cast<size_t>(index)] = std::move(slot);
    return slotLetter(index);
}

char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, int bitmapOption,
                        HINSTANCE module)
{
    auto button = makeTitleButton(text, command);
    button->bitmapId = bitmapId;
    button->bitmapOption = bitmapOption;
    button->module = module;
    return bar.addButton(letter, std::move(button));
}

char setTitleSlotBitmap(Titlebar& bar, char letter, LPCWSTR text, int command, HBITMAP normal, HBITMAP pressed)
{
    auto button = makeTitleButton(text, command);
    button->normalImage = std::make_unique<SlotImage>(normal);
    if (pressed)
        button->pressedImage = std::make_unique<SlotImage>(pressed);
    return bar.addButton(letter, std::move(button));
}

char addTitleMenuButton(Titlebar& bar, char letter, LPCWSTR text, int command, int bitmapId, HMENU menu,
                        int bitmapOption, HINSTANCE module)
{
    const char used = setTitleSlotBitmap(bar, letter, text, command, bitmapId, bitmapOption, module);
    if (used == 0) {
        destroySlotMenu(menu);
        return 0;
    }
    bar.setSlotMenu(used, menu ? menu : CreatePopupMenu());
    return used;
}

const TitlebarMetrics& getTitleBarMetrics()
{
    auto& metrics = barMetrics();
    if (!metrics)
        metrics = metricsForScreen();
    return *metrics;
}

int getTitleBarHeight()
{
    return getTitleBarMetrics().barHeight;
}

void refreshTitleBarResources()
{
    loadTitleBarBitmap();
    barMetrics() = metricsForScreen();
}

bool loadTitleBarBitmap()
{
    if (!isOwnBrandSkin())
        return true;
    BarPicture& picture = barPicture();
    picture.tried = true;
    const DWORD id = pickForScreenType(barPictureIds(getColorScheme()));
    if (id == picture.id)
        return false;
    dropBarPicture();
    HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCE(id));
    BITMAP info {};
    if (!loaded || !GetObjectW(loaded, sizeof(info), &info)) {
        LogPrintf(u"The title-bar picture %u does not load", static_cast<unsigned>(id));
        if (loaded)
            DeleteObject(loaded);
        return false;
    }
    picture.bitmap = loaded;
    picture.id = id;
    picture.size = SIZE {info.bmWidth, info.bmHeight};
    return true;
}

void reloadTitleBarBitmap()
{
    if (barPicture().bitmap)
        loadTitleBarBitmap();
}

HBITMAP getTitleBarBitmap()
{
    return barPicture().bitmap;
}

SIZE getTitleBarBitmapSize()
{
    return barPicture().size;
}
