// The form of the dialog base for dialogs that live as pages inside another dialog: no title-bar
// buttons and no place in the open-dialog count, hidden until its owner shows it, laid out by its
// owner when the screen changes, and telling its parent and the 3D view when it is activated.
#pragma once

#include "source_vk/vkUiUtils/CDlgBase.h"

// Sent to a page's parent when the page is activated or deactivated: wParam the activation state
// (WA_INACTIVE when it lost it), lParam the page object.
constexpr UINT kPageActivatedMessage = 0xA38E;

// Answers the run-time class query as CDlgBase: a page is a toolkit dialog of no class of its own.
class CPropPgDlgBase : public CDlgBase {
public:
    CPropPgDlgBase(const DialogTemplateIds& templates, CWnd* parent);
    ~CPropPgDlgBase() override;

    BOOL OnInitDialog() override;

    bool sendDefaultCommand() override;  // Enter is taken and does nothing
    bool onEscapeKey() override;         // goes to the parent as Cancel
    void relayoutForScreen() override;   // only what the owner does not do itself
    void checkDialogSize() override;     // then the page takes the focus
    bool resume3DView() override;
    bool suppressTitleOffset() override { return false; }
    SIZE getRequiredDialogSize() override;
    LRESULT answerToolkitQuery(WPARAM, LPARAM) override { return 3; }

    // Hooks of a page, in this order.
    virtual bool pauseHook(WPARAM wParam, LPARAM lParam);
    virtual bool pause3DView(WPARAM wParam, LPARAM lParam);
    virtual bool pageFlagA() { return true; }
    virtual void repaintPage();
    virtual bool pageFlagB() { return true; }

protected:
    LRESULT onPagePaint(WPARAM wParam, LPARAM lParam);
    LRESULT onPageErase(WPARAM wParam, LPARAM lParam);
    LRESULT onPageActivate(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
