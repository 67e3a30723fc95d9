/*
 * Paints dialogs with one shared background picture and makes brushes that show the part of it
 * under a control. The picture is process-wide state, loaded by the first painter and replaced by
 * reloadBackgroundBitmap. Each painter remembers the rectangle and the scaling of its last erase,
 * and cuts the control brushes to match them, so an erase should come before the colour requests.
 * The brushes are cached by control window and stay as they were cut until refresh drops them.
 */
#include "source_vk/vkUiUtils/DlgPainter.h"

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/SettingsFuncs.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The process's background picture; used on the user-interface thread only.
struct Background {
    HBITMAP bitmap = nullptr;
    SIZE size {};
    int loadedType = -1;  // the screen type of the file it came from
};

Background& background()
{
    static Background state;
    return state;
}

void fillRect(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A new bitmap of the size, filled with the colour.
HBITMAP makePlainBitmap(SIZE size, COLORREF color)
{
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
    DeleteDC(screen);
    if (!bitmap)
        return nullptr;
    // The context is destroyed on return, which deselects the bitmap before the caller gets it.
    // That matters because a bitmap can be selected into only one context at a time and should not
    // be deleted while selected. The caller owns the result.
    CDlgMemDC memory(nullptr, bitmap);
    if (memory.isValid())
        fillRect(memory, RECT {0, 0, size.cx, size.cy}, color);
    return bitmap;
}

// The file's picture stretched over a new bitmap of the size.
HBITMAP stretchedCopy(HBITMAP source, SIZE sourceSize, SIZE size)
{
    // Starting from a filled bitmap leaves theme colour 0, not undefined pixels, when the stretch
    // cannot be done.
    HBITMAP bitmap = makePlainBitmap(size, getThemeColor(0));
    if (!bitmap)
        return nullptr;
    CDlgMemDC to(nullptr, bitmap);
    CDlgMemDC from(nullptr, source);
    if (to.isValid() && from.isValid())
        StretchBlt(to, 0, 0, size.cx, size.cy, from, 0, 0, sourceSize.cx, sourceSize.cy, SRCCOPY);
    return bitmap;
}

bool rectIsEmpty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

}  // namespace

CDlgMemDC::CDlgMemDC(HDC source, HBITMAP bitmap)
{
    if (!bitmap) {
        DBGCHK("no bitmap for the memory context");
        return;
    }
    dc_ = CreateCompatibleDC(source);
    if (!dc_) {
        DBGCHK("no memory context");
        return;
    }
    // The context's own bitmap is kept for the destructor. When selecting fails there is nothing
    // to put back, so the context is deleted here and dc_ goes back to null, which is what isValid
    // tests.
    previous_ = SelectObject(dc_, bitmap);
    if (!previous_) {
        DBGCHK("the bitmap cannot be selected");
        DeleteDC(dc_);
        dc_ = nullptr;
    }
}

CDlgMemDC::~CDlgMemDC()
{
    if (!dc_)
        return;
    // The previous bitmap goes back first, so that the caller's bitmap is free to be deleted or
    // selected elsewhere afterwards.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
}

CString getBackgroundPictureName(int screenType)
{
    static const char16_t* const kTypeNames[] = {u"bkgnd_TarVen_ppc", u"bkgnd_TarVen", u"bkgnd_TarVen_IC",
                                                 u"bkgnd_TarVen_ppc_wide"};
    // The screen type is the index into the table, so the order of the names must follow the
    // values of the types.
    CString name = kTypeNames[screenType >= 0 && screenType < 4 ? screenType : SCREEN_PPC];
    name += getColorSchemeSuffix();
    if (GetDebugModeSettings().noltDemo)
        name += u"_nolt";
    name += u".bmp";
    return name;
}

CString getBackgroundFileName()
{
    return getImagesFolder() + u"/" + getBackgroundPictureName(getScreenType());
}

void loadBackgroundBitmap()
{
    Background& state = background();
    if (state.bitmap)
        return;
    const SIZE screen = getScreenSizeOfType(getScreenType());
    if (!isOwnBrandSkin()) {
        state.bitmap = makePlainBitmap(screen, getThemeColor(0));
        state.size = state.bitmap ? screen : SIZE {};
        return;
    }
    // Set before the file is tried, so an unforced reload for the same screen type does not try a
    // failed file again. A new DlgPainter does, because it calls this function while no bitmap is
    // held.
    state.loadedType = getScreenType();
    const CString path = getBackgroundFileName();
    if (!pathExists(path)) {
        LogPrintf(u"No background picture %s", path.GetString());
        DBGCHK("no background picture");
        return;
    }
    HBITMAP file = platform::ui::loadBitmapFile(path.GetString());
    BITMAP info {};
    if (!file || GetObjectW(file, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) {
        LogPrintf(u"The background picture %s does not load", path.GetString());
        DBGCHK("the background picture does not load");
        if (file)
            DeleteObject(file);
        return;
    }
    // One short side is enough to stretch both: a 240 x 320 file on a 320 x 240 screen becomes 320
    // x 240. A file at least as large both ways is kept at its own size, and the background takes
    // over its handle.
    if (info.bmWidth < screen.cx || info.bmHeight < screen.cy) {
        state.bitmap = stretchedCopy(file, SIZE {info.bmWidth, info.bmHeight}, screen);
        state.size = state.bitmap ? screen : SIZE {};
        DeleteObject(file);
        return;
    }
    state.bitmap = file;
    state.size = SIZE {info.bmWidth, info.bmHeight};
}

void reloadBackgroundBitmap(bool force)
{
    Background& state = background();
    if (!force && getScreenType() == state.loadedType)
        return;
    if (state.bitmap)
        DeleteObject(state.bitmap);
    // The handle must be null before loading, since loadBackgroundBitmap returns at once while one
    // is set. Brushes that painters have already cut hold copies of the old picture and stay until
    // their refresh.
    state.bitmap = nullptr;
    state.size = SIZE {};
    loadBackgroundBitmap();
}

HBITMAP getBackgroundBitmap()
{
    return background().bitmap;
}

SIZE getBackgroundSize()
{
    return background().size;
}

DlgPainter::DlgPainter() : solidBrush_(CreateSolidBrush(getThemeColor(2)))
{
    // The hook captures nothing and touches only the shared background, so it does not depend on
    // this painter staying alive.
    setColorSchemeReloadHook([] { reloadBackgroundBitmap(true); });
    loadBackgroundBitmap();
}

DlgPainter::~DlgPainter()
{
    // Only the painter's own brushes are released; the background stays for the other dialogs.
    refresh();
    DeleteObject(solidBrush_);
}

bool DlgPainter::eraseBackground(HDC dc, HWND window)
{
    if (!dc || !window) {
        DBGCHK("erase without a context or a window");
        return true;
    }
    // The rectangle and stretched_ are kept as members because makeControlBitmap repeats this
    // mapping for the controls.
    GetClientRect(window, &eraseRect_);
    const RECT& r = eraseRect_;
    const Background& state = background();
    bool drawn = false;
    if (state.bitmap) {
        CDlgMemDC memory(dc, state.bitmap);
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        // One short side stretches the whole picture: 240 x 320 over a client area of 480 x 300 is
        // scaled both ways, while over 200 x 300 its top-left part is copied unscaled.
        stretched_ = state.size.cx < width || state.size.cy < height;
        if (memory.isValid())
            drawn = stretched_ ? StretchBlt(dc, r.left, r.top, width, height, memory, 0, 0, state.size.cx,
                                            state.size.cy, SRCCOPY)
                               : BitBlt(dc, r.left, r.top, width, height, memory, 0, 0, SRCCOPY);
    }
    // Also reached when the context was not valid or the drawing call failed, so the window is
    // still filled.
    if (!drawn)
        fillRect(dc, r, getThemeColor(0));
    return true;
}

HBRUSH DlgPainter::getControlColors(HWND dialog, HDC dc, HWND control, UINT controlType)
{
    SetTextColor(dc, getThemeColor(3));
    SetBkColor(dc, getThemeColor(2));
    const DWORD style = control ? static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) : 0;
    // Asks for all the given bits, not just one of them: a style with 0x800 alone does not pass a
    // test for 0x804. Without a control the style is 0 and none of the tests below passes.
    const auto has = [style](DWORD bits) { return (style & bits) == bits; };
    if (controlType == kCtlColorEdit || controlType == kCtlColorListBox) {
        SetBkMode(dc, OPAQUE);
        return solidBrush_;
    }
    if (controlType == kCtlColorButton) {
        if (has(0x200804)) {
            SetBkMode(dc, OPAQUE);
            return solidBrush_;
        }
        return getControlBrush(dialog, control);
    }
    const COLORREF dimmed = withBrightness(getThemeColor(1), 0.5f);
    // A read-only text of several lines (release notes, details, a licence) is there to be read:
    // in the control text colour on the control background, as an edit's, where the dimmed grey
    // fell below 4:1 on the light schemes.
    if (has(0x800 | 0x4)) {
        SetBkMode(dc, OPAQUE);
        return solidBrush_;
    }
    // Styles with both 0x800 and 0x4 have returned above, so only statics without 0x4 are dimmed
    // here.
    if (controlType == kCtlColorStatic && has(0x800))
        SetTextColor(dc, dimmed);
    SetBkMode(dc, TRANSPARENT);
    return getControlBrush(dialog, control);
}

HBITMAP DlgPainter::makeControlBitmap(HWND dialog, HWND control)
{
    RECT r {};
    GetWindowRect(control, &r);
    // Brings the control's two corners from screen to client coordinates of the dialog, the ones
    // the erase painted in.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    const SIZE size {r.right - r.left, r.bottom - r.top};
    if (size.cx <= 0 || size.cy <= 0)
        return nullptr;
    HBITMAP bitmap = makePlainBitmap(size, getThemeColor(0));
    const Background& state = background();
    if (!bitmap || !state.bitmap)
        return bitmap;  // theme colour 0, as the erase paints without a background
    CDlgMemDC to(nullptr, bitmap);
    CDlgMemDC from(nullptr, state.bitmap);
    if (!to.isValid() || !from.isValid())
        return bitmap;
    if (!stretched_) {
        // An unscaled erase put the picture's origin at the client origin, so the control's
        // position is also its position in the picture.
        BitBlt(to, 0, 0, size.cx, size.cy, from, r.left, r.top, SRCCOPY);
        return bitmap;
    }
    const int eraseWidth = eraseRect_.right - eraseRect_.left;
    const int eraseHeight = eraseRect_.bottom - eraseRect_.top;
    // Scales the control's edges back into the picture. With a picture 240 wide erased over 480, a
    // control from 100 to 200 takes columns 50 to 100, stretched again to its 100 pixels. The
    // divisors are not 0, because getControlBrush turns away an empty erase rectangle when
    // stretched_ is set.
    const int left = MulDiv(r.left, state.size.cx, eraseWidth);
    const int top = MulDiv(r.top, state.size.cy, eraseHeight);
    const int right = MulDiv(r.right, state.size.cx, eraseWidth);
    const int bottom = MulDiv(r.bottom, state.size.cy, eraseHeight);
    StretchBlt(to, 0, 0, size.cx, size.cy, from, left, top, right - left, bottom - top, SRCCOPY);
    return bitmap;
}

HBRUSH DlgPainter::getControlBrush(HWND dialog, HWND control)
{
    if (const auto found = controlBrushes_.find(control); found != controlBrushes_.end())
        return found->second;
    // A stretched erase is scaled from its rectangle; none is known after a refresh.
    if (stretched_ && rectIsEmpty(eraseRect_))
        return solidBrush_;
    // The solid brush answered on failure is not put into the map: refresh would delete it with
    // the others while the painter still uses it. A later request then tries again.
    HBITMAP bitmap = control ? makeControlBitmap(dialog, control) : nullptr;
    if (!bitmap)
        return solidBrush_;
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);  // the brush holds its own copy
    if (!brush)
        return solidBrush_;
    if (!controlBrushes_.emplace(control, brush).second) {
        DBGCHK("the control's brush cannot be kept");
        DeleteObject(brush);
        return solidBrush_;
    }
    // The painter keeps ownership, so the caller must not delete the brush.
    return brush;
}

void DlgPainter::refresh()
{
    // stretched_ keeps its value. The empty rectangle is what tells getControlBrush to wait for
    // the next erase before it scales anything. Brushes answered earlier, other than the solid
    // one, are no longer valid after this.
    SetRectEmpty(&eraseRect_);
    for (const auto& [control, brush] : controlBrushes_)
        DeleteObject(brush);
    controlBrushes_.clear();
}
