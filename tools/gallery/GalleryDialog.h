// The gallery's themed dialog: a full-screen window erased with the background picture, whose
// statics show the picture through them, with the toolkit's drawing in sections laid out on a
// grid under a heading band.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source_vk/vkUiUtils/DlgPainter.h"

class CZelTreeCtrl;
class CZelMenuButton;
class CZelComboBox;

namespace gallery {

struct Section;

class GalleryDialog : public CWnd {
public:
    GalleryDialog();
    ~GalleryDialog() override;

    // Makes the window over the whole screen with the heading and the sections; false when the
    // window cannot be made.
    bool create(const CString& subtitle, std::span<const Section> sections);
    // Draws what the toolkit puts over painted windows (borders, the frame). Runs once the dialog
    // and its controls have painted.
    void drawOverlays();

    // For the sections: controls made in the dialog with the shared dialog font (statics in its
    // bold form when asked).
    HWND addStatic(LPCWSTR text, const RECT& rect, DWORD style = 0, bool bold = false);
    HWND addEdit(LPCWSTR text, const RECT& rect, DWORD style = 0);
    CZelTreeCtrl& addTree(const RECT& rect);
    // A child of the window class (it gets the dialog font with the others).
    HWND addChild(LPCWSTR windowClass, LPCWSTR text, const RECT& rect, DWORD style);
    // A control object that lives as long as the dialog, to be attached to a child.
    template <class Control, class... Args> Control& keep(Args&&... args)
    {
        auto control = std::make_unique<Control>(std::forward<Args>(args)...);
        Control& kept = *control;
        controls_.push_back(std::move(control));
        return kept;
    }
    // The menu button whose menu the menu picture shows open; none on a page without one.
    void setMenuButton(CZelMenuButton* button) { menuButton_ = button; }
    CZelMenuButton* menuButton() const { return menuButton_; }
    // The combo box whose list the open-list picture shows; none on a page without one.
    void setDropCombo(CZelComboBox* combo) { dropCombo_ = combo; }
    CZelComboBox* dropCombo() const { return dropCombo_; }
    // Drawing on the dialog's client area after its background, at every paint.
    void onPaint(std::function<void(HDC)> step) { paintSteps_.push_back(std::move(step)); }
    // Drawing after the dialog and its controls painted (drawOverlays).
    void afterPaint(std::function<void()> step) { overlays_.push_back(std::move(step)); }
    // The height of a line of the dialog font.
    int lineHeight() const { return lineHeight_; }

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT controlType);
    void OnPaint();

    DECLARE_MESSAGE_MAP()

private:
    void addSections(const RECT& area, std::span<const Section> sections);

    DlgPainter painter_;
    int lineHeight_ = 0;
    UINT nextId_ = 100;
    std::vector<std::function<void(HDC)>> paintSteps_;
    std::vector<std::function<void()>> overlays_;
    std::vector<HWND> boldStatics_;
    std::vector<std::unique_ptr<CZelTreeCtrl>> trees_;
    std::vector<std::unique_ptr<CWnd>> controls_;
    CZelMenuButton* menuButton_ = nullptr;
    CZelComboBox* dropCombo_ = nullptr;
};

}  // namespace gallery
