/*
 * Makes the gallery's full-screen window, lays its sections out in a grid and leaves background
 * and control colours to the toolkit's painter. create makes the window, measures the dialog font,
 * and then adds the heading and the sections, whose fill functions call back into the dialog to
 * add controls and drawing steps. Fonts are applied once those children exist. Paint steps run
 * inside OnPaint, while overlay steps wait until the caller has let the window paint and calls
 * drawOverlays.
 */
#include "tools/gallery/GalleryDialog.h"

#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/TreeViewApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/ZelTreeCtrl.h"
#include "tools/gallery/BackgroundPictures.h"
#include "tools/gallery/GallerySections.h"

namespace gallery {

namespace {

constexpr const char16_t* kClassName = u"KxGalleryDialog";

bool registerDialogClass()
{
    // A class name can be registered only once, so the static runs the registration on the first
    // call and later dialogs reuse its result, a failure included.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kClassName;
        return RegisterClassW(&wc) != 0;
    }();
    return registered;
}

int fontLineHeight(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    // The font is deselected before the DC is deleted, because it belongs to the caller and must
    // not stay selected.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return metrics.tmHeight;
}

}  // namespace

BEGIN_MESSAGE_MAP(GalleryDialog, CWnd)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_WM_PAINT()
END_MESSAGE_MAP()

GalleryDialog::GalleryDialog() = default;

GalleryDialog::~GalleryDialog()
{
    // Destroys the window before the members go, as the trees and control objects attached to its
    // children are freed after this body.
    if (m_hWnd)
        DestroyWindow();
}

bool GalleryDialog::create(const CString& subtitle, std::span<const Section> sections)
{
    const RECT screen = getFullScreenRect();
    if (!registerDialogClass() || !CreateEx(0, kClassName, u"Gallery", WS_POPUP | WS_VISIBLE, screen, nullptr, 0))
        return false;
    // Must come before addSections, which uses the line height for its gaps and headings, as fill
    // functions may through lineHeight().
    lineHeight_ = fontLineHeight(getNormalDialogFont());
    const int width = screen.right - screen.left;
    const int height = screen.bottom - screen.top;
    const int band = headingBandHeight(height);
    // A screen 480 wide gets a margin of 6; one 240 wide would get 3 and is raised to 4.
    const int margin = std::max(4, width / 80);
    const int headingTop = (band - lineHeight_) / 2;
    addStatic(u"Toolkit gallery", RECT {margin, headingTop, width / 2, headingTop + lineHeight_}, 0, true);
    addStatic(subtitle.GetString(), RECT {width / 2, headingTop, width - margin, headingTop + lineHeight_}, SS_RIGHT);
    addSections(RECT {margin, band + margin, width - margin, height - margin}, sections);
    applyDialogFonts(m_hWnd, false);
    // Comes after applyDialogFonts, so that the bold font replaces the normal one on these
    // statics.
    for (HWND bold : boldStatics_)
        SendMessageW(bold, WM_SETFONT, reinterpret_cast<WPARAM>(getBoldDialogFont()), FALSE);
    // Added after the sections have queued their own overlays, so the frame is drawn last, over
    // them.
    afterPaint([this] { drawWindowFrame(m_hWnd); });
    return true;
}

// A grid of cells, three columns on a landscape screen and two on a portrait one, each with its
// section's heading over the section.
void GalleryDialog::addSections(const RECT& area, std::span<const Section> sections)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // A square area counts as portrait and gets two columns.
    const int columns = width > height ? 3 : 2;
    // Rounds up, so that a partly filled last row counts: five sections in two columns give (5 +
    // 1) / 2 = 3 rows. The list must not be empty, since the height is divided by rows below.
    const int rows = (static_cast<int>(sections.size()) + columns - 1) / columns;
    const int gap = lineHeight_ / 2;
    const int cellWidth = (width - (columns - 1) * gap) / columns;
    const int cellHeight = (height - (rows - 1) * gap) / rows;
    for (size_t i = 0; i < sections.size(); ++i) {
        // Cells fill row by row. With two columns, section 3 goes to column 1 of row 1; with cells
        // 225 wide and a gap of 10 it starts 235 to the right of the area's edge.
        const int left = area.left + static_cast<int>(i) % columns * (cellWidth + gap);
        const int top = area.top + static_cast<int>(i) / columns * (cellHeight + gap);
        addStatic(sections[i].heading, RECT {left, top, left + cellWidth, top + lineHeight_}, 0, true);
        const RECT cell {left, top + lineHeight_ + 3, left + cellWidth, top + cellHeight};
        sections[i].fill(*this, cell);
    }
}

void GalleryDialog::drawOverlays()
{
    // Steps run in the order they were added, and must not add further overlays, which could
    // invalidate this loop.
    for (const auto& step : overlays_)
        step();
}

HWND GalleryDialog::addChild(LPCWSTR windowClass, LPCWSTR text, const RECT& rect, DWORD style)
{
    // For a child window the menu argument carries the control id. Ids count up from 100 and are
    // shared with addTree, so no two children get the same one.
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, m_hWnd,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nextId_++)), nullptr, nullptr);
}

HWND GalleryDialog::addStatic(LPCWSTR text, const RECT& rect, DWORD style, bool bold)
{
    HWND control = addChild(u"Static", text, rect, style);
    // Only notes the handle; create sets the bold font at its end, so a static added after that
    // does not get it.
    if (bold)
        boldStatics_.push_back(control);
    return control;
}

HWND GalleryDialog::addEdit(LPCWSTR text, const RECT& rect, DWORD style)
{
    return addChild(u"Edit", text, rect, WS_BORDER | ES_AUTOHSCROLL | style);
}

CZelTreeCtrl& GalleryDialog::addTree(const RECT& rect)
{
    auto tree = std::make_unique<CZelTreeCtrl>();
    tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                         TVS_SHOWSELALWAYS,
                 rect, this, nextId_++);
    trees_.push_back(std::move(tree));
    // The vector holds pointers, so this reference stays valid when more trees are added.
    return *trees_.back();
}

BOOL GalleryDialog::OnEraseBkgnd(CDC* dc)
{
    return painter_.eraseBackground(dc->GetSafeHdc(), m_hWnd);
}

HBRUSH GalleryDialog::OnCtlColor(CDC* dc, CWnd* control, UINT controlType)
{
    return painter_.getControlColors(m_hWnd, dc->GetSafeHdc(), control ? control->m_hWnd : nullptr, controlType);
}

void GalleryDialog::OnPaint()
{
    // Needed even with no steps: beginning the paint validates the window, which would otherwise
    // keep receiving WM_PAINT.
    CPaintDC dc(this);
    for (const auto& step : paintSteps_)
        step(dc.GetSafeHdc());
}

}  // namespace gallery
