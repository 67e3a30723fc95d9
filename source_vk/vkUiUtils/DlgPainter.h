// The themed dialogs' background: one picture per process, chosen by screen type and colour
// scheme, over which statics and labels appear transparent because their brushes are cut from the
// part of the picture under them.
#pragma once

#include <map>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

// A memory context compatible with `source` (null: the screen) with `bitmap` selected into it; on
// destruction the previous bitmap goes back and the context is deleted. Without a bitmap, or when
// the bitmap cannot be selected, it is reported and not valid (no context).
class CDlgMemDC {
public:
    CDlgMemDC(HDC source, HBITMAP bitmap);
    ~CDlgMemDC();
    CDlgMemDC(const CDlgMemDC&) = delete;
    CDlgMemDC& operator=(const CDlgMemDC&) = delete;

    bool isValid() const { return dc_ != nullptr; }
    HDC dc() const { return dc_; }
    operator HDC() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The background picture's name for the screen type: "bkgnd_TarVen" + the type's part ("_ppc",
// "", "_IC", "_ppc_wide"; an unknown type takes PPC's) + the current scheme's suffix + "_nolt"
// with the partner skin + ".bmp".
CString getBackgroundPictureName(int screenType);
// The background picture's file: images folder + "/" + the picture's name for the screen type.
CString getBackgroundFileName();
// Loads the background when none is loaded. Without the own-brand skin it is a plain picture of
// theme colour 0 at the screen size; otherwise the file (stretched to the screen size when it is
// smaller). A missing or unreadable file is reported and leaves no background.
void loadBackgroundBitmap();
// Loads the background again when forced or when the screen type differs from the one it was
// loaded for.
void reloadBackgroundBitmap(bool force);
HBITMAP getBackgroundBitmap();  // null while none is loaded
SIZE getBackgroundSize();

// Control types of the control-colour requests (the message minus WM_CTLCOLORMSGBOX).
constexpr UINT kCtlColorMsgBox = 0;
constexpr UINT kCtlColorEdit = 1;
constexpr UINT kCtlColorListBox = 2;
constexpr UINT kCtlColorButton = 3;
constexpr UINT kCtlColorDialog = 4;
constexpr UINT kCtlColorScrollBar = 5;
constexpr UINT kCtlColorStatic = 6;

// Erases a dialog with the background and answers its controls' colour requests (one per dialog,
// on the user-interface thread). Making one loads the background when none is loaded and lets a
// colour-scheme switch reload it.
class DlgPainter {
public:
    DlgPainter();
    ~DlgPainter();
    DlgPainter(const DlgPainter&) = delete;
    DlgPainter& operator=(const DlgPainter&) = delete;

    // Paints the window's client area with the background (stretched over it when the picture is
    // smaller, else its top-left part); theme colour 0 without one. Always true.
    bool eraseBackground(HDC dc, HWND window);
    // Sets the context's colours for the control and answers its brush: the solid brush of theme
    // colour 2 for edits, list boxes, some buttons and read-only multi-line edits, else the
    // control's part of the background.
    HBRUSH getControlColors(HWND dialog, HDC dc, HWND control, UINT controlType);
    // The brush that shows the background under the control (as the last erase drew it), made
    // once per control; the solid brush when none can be made.
    HBRUSH getControlBrush(HWND dialog, HWND control);
    // Forgets the last erase and the controls' brushes: the dialog's layout changed.
    void refresh();

private:
    HBITMAP makeControlBitmap(HWND dialog, HWND control);

    HBRUSH solidBrush_ = nullptr;
    RECT eraseRect_ {};
    bool stretched_ = false;
    std::map<HWND, HBRUSH> controlBrushes_;
};
