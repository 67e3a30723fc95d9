// The toolkit's text field: a themed border that marks a required field left empty, a button
// inside password fields that shows or hides the text, a translated context menu, a paste that
// drops line breaks, and focus reports to the parent for the soft keyboard. User-interface thread
// only.
#pragma once

#include <memory>

#include "platform/ui/mfc/CEdit.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source_vk/vkUiUtils/controls/KeyboardTarget.h"

class CZelButton;

// Sent to the edit: wParam the input kind, lParam the keyboard layout (high word first); the field
// becomes required. Answers 1.
constexpr UINT kEditSetInputKindMessage = 0xA3B6;
// Sent to the edit: answers its input kind.
constexpr UINT kEditGetInputKindMessage = 0xA3B7;
// Posted to the parent: wParam 1 when the edit gained the focus, 0 when it lost it; lParam the
// edit's window.
constexpr UINT kEditFocusMessage = 0xA3A4;
// The show-password button inside a password field.
constexpr UINT kPasswordButtonId = 5084;

// The context menu's commands.
constexpr UINT kEditMenuCopy = 15;
constexpr UINT kEditMenuCut = 16;
constexpr UINT kEditMenuDelete = 17;
constexpr UINT kEditMenuPaste = 26;
constexpr UINT kEditMenuSelectAll = 31;

class CZelEdit : public CEdit, public KeyboardTarget {
    DECLARE_DYNAMIC(CZelEdit)
public:
    CZelEdit();
    ~CZelEdit() override;

    // Subclasses an existing edit and takes its blank state (and, in a password field, its
    // password button); false when the window cannot be subclassed.
    bool subclassEdit(HWND window);
    // Makes the password button of a password field that has none yet, then places it. A field
    // whose picture for the hidden text does not load gets none.
    void ensurePasswordButton();

    void setInputKind(int kind, int layoutFirst, int layoutSecond, bool required) override;
    int getInputKind() const override { return inputKind_; }

    // The text is empty or white space only.
    bool isBlank() const { return blank_; }
    bool isRequired() const { return required_; }
    // The password button; null while the field has none.
    CZelButton* passwordButton() const { return passwordButton_.get(); }

    // The password character the show-password buttons of all fields keep while a text is shown.
    static WCHAR savedPasswordChar();

protected:
    int OnCreate(LPCREATESTRUCTW create);
    void OnPaint();
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    void OnEnable(BOOL enable);
    void OnPasswordButton();
    BOOL OnChange();
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    void OnChar(UINT character, UINT repeat, UINT flags);
    void OnMove(int x, int y);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* previous);
    void OnKillFocus(CWnd* next);
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnSetInputKindMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetInputKindMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void takeBlankState(const WCHAR* text);
    void placePasswordButton();
    bool intersectsPasswordButton(const RECT& clientArea) const;
    bool showsRequiredFrame() const;
    UINT chooseFromContextMenu(int x, int y);

    bool blank_ = true;
    int inputKind_ = 1;
    std::unique_ptr<CZelButton> passwordButton_;
    int passwordPictureWidth_ = 0;
    bool required_ = false;
};
