// The soft keyboard's host: a dialog over the launching dialog that runs one keyboard after the
// other (a new one for each switch of variant or keys), carrying the text and selection on, until
// the user is done.
#pragma once

#include <functional>

#include "source_vk/vkUiUtils/CDlgBase.h"

// What one keyboard of the host's loop started with and how it ended.
struct KeyboardPass {
    int layout = 0;
    CString text;  // given to the keyboard when not empty, with the selection
    int selectionStart = 0;
    int selectionEnd = -1;
    // Filled by the run: the keyboard's result and exit code (0 done, 1 switch variant, 2 switch
    // keys), its final text and selection.
    INT_PTR result = IDCANCEL;
    int exitCode = 0;
};

// Runs one keyboard modally with the host as parent, giving it the text and selection when the
// text is not empty. Unless a test replaces it, the keyboard dialog is run.
using KeyboardPassRunner = std::function<void(KeyboardPass& pass, CWnd* host, HWND launcher, HWND target)>;

class KeyboardBkgndDlg : public CDlgBase {
public:
    // `resultText`, when given, receives the final text of a run that ends with IDOK.
    KeyboardBkgndDlg(CWnd* parent, HWND launcher, HWND target, CString* resultText = nullptr);
    ~KeyboardBkgndDlg() override;

    // 0: the target's input kind; else the kind the keyboards are chosen for.
    void setInputKindOverride(int inputKind) { inputKindOverride_ = inputKind; }
    // Runs the keyboards until one ends with exit code 0 and answers its result (the host's own
    // result when it runs as a dialog).
    INT_PTR runKeyboards();

    // Replaces how a keyboard runs (tests); none restores the keyboard dialog.
    static void setPassRunner(KeyboardPassRunner runner);

    BOOL OnInitDialog() override;
    void checkDialogSize() override;

protected:
    LRESULT onRunKeyboards(WPARAM wParam, LPARAM lParam);
    LRESULT onScreenTypeChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int launchInputKind() const;

    CString text_;
    HWND launcher_;
    HWND target_;
    CString* resultText_;
    int inputKindOverride_ = 0;
};

// Installs the host as the toolkit's soft keyboard: openKeyboardFor runs it over the dialog, for
// the control, with the option as input-kind override.
void installKeyboardHost();
