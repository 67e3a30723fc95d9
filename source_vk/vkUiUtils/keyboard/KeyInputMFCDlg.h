// The on-screen keyboard: an edit box holding a copy of the target control's text, the key
// buttons of one layout, up to four word suggestions and title-bar buttons that switch keyboards.
// Typing changes only the copy; Enter writes it back into the target and tells the target's
// parent. The keyboard host runs one of these per keyboard shown. User-interface thread only.
#pragma once

#include "platform/base/CString.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/keyboard/KeyboardKeys.h"

class SuggestionSource;

// Sent to the launcher: wParam and lParam 0 when a keyboard is made.
constexpr UINT kKeyboardOpenedMessage = 0xA337;
// Sent to the launcher when a keyboard goes: wParam the target and lParam the text (LPCWSTR)
// after the title bar's accept, else 0 and 0 after a keyboard that was done.
constexpr UINT kKeyboardGoneMessage = 0xA336;
// Posted to the target's parent when the text was written back: wParam 1 when it changed, else 0.
constexpr UINT kKeyboardTextWrittenMessage = 0xA40A;
// Posted to the target's parent when the keyboard closed without writing.
constexpr UINT kKeyboardClosedMessage = 0xA40B;
// Title-bar commands: the next variant of the letter keys, and letters against digits.
constexpr UINT kSwitchVariantCommand = 50347;
constexpr UINT kSwitchKeysCommand = 50346;
// The long press of a key with accented forms.
constexpr UINT_PTR kLongPressTimer = 7787;
constexpr UINT kLongPressMs = 1500;

class KeyInputMFCDlg : public CDlgBase {
public:
    // What the host does after the keyboard ended.
    enum ExitCode : int { EXIT_DONE = 0, EXIT_SWITCH_VARIANT = 1, EXIT_SWITCH_KEYS = 2 };

    // `launcher` null: the parent's window. The launcher hears of the new keyboard at once.
    KeyInputMFCDlg(CWnd* parent, HWND launcher, HWND target, int layout);
    ~KeyInputMFCDlg() override;

    // The current text: the edit box's while it exists.
    virtual CString getText();
    // A text to show instead of the target's, given before the keyboard runs.
    void setText(const CString& text);
    void setSelection(int start, int end);
    void getSelection(int& start, int& end) const;

    int getExitCode() const { return exitCode_; }
    int getLayout() const { return layout_; }

    // Puts the texts of the current table on the keys and shows, disables or hides each one.
    void refreshKeys();
    // Writes the text back into the target and ends with IDOK.
    void finish();
    // Ends with IDCANCEL, telling the target's parent that nothing was written.
    void close();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnOK() override;
    void OnCancel() override;
    void relayoutForScreen() override;
    void checkDialogSize() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* exchange) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    LRESULT onActivateMessage(WPARAM wParam, LPARAM lParam);
    LRESULT onDestroyMessage(WPARAM wParam, LPARAM lParam);
    LRESULT onTimerMessage(WPARAM wParam, LPARAM lParam);
    LRESULT onAccentLetter(WPARAM wParam, LPARAM lParam);
    LRESULT onLatchChanged(WPARAM wParam, LPARAM lParam);
    void onEditChange();
    // Where the accented-letter popup goes, in screen coordinates: the keyboard below its Clear
    // key (below the edit box where there is none).
    RECT accentPopupArea() const;

    DECLARE_MESSAGE_MAP()

private:
    void putKeyboardTitleButtons();
    void bindSpecialKeys();
    void makeFonts();
    void fitKeyCaptions();
    void readInitialText();
    void keyDown(int keyId);
    void keyAction(int keyId);
    void insertText(const CString& text);
    void afterInsert();
    void moveCaret(int step);
    void backspace();
    void deleteForward();
    void changeSign();
    void toggleShift();
    void toggleCaps();
    void openAccentPopup();
    void updateSuggestions();
    void endSwitch(int exitCode);
    void acceptForLauncher();
    void focusEdit();
    void beep();
    bool hasTarget() const;
    // Forgets a target that is no longer a window and closes; false while it is one.
    bool closeForLostTarget();
    const KeyRecord* findKey(int keyId) const;
    CWnd* keyButton(int keyId);

    int layout_ = 0;
    int variant_ = 0;
    int exitCode_ = EXIT_DONE;
    bool ended_ = false;  // a first ending stands: a later one in the same run changes nothing
    bool reportedToLauncher_ = false;
    HWND target_ = nullptr;
    HWND launcher_ = nullptr;
    SuggestionSource* suggestions_ = nullptr;  // the target's; forgotten with the target
    CZelEdit edit_;
    CString text_;
    CString openingText_;
    bool textGiven_ = false;
    CZelButton capsKey_, shiftKey_, backKey_, homeKey_, endKey_, leftKey_, rightKey_, spaceKey_;
    bool savedBoldFonts_ = true;
    int selStart_ = 0;
    int selEnd_ = -1;
    CString forbidden_;
    int shift_ = 0;
    int caps_ = 0;
    KeyTable shiftedKeys_;
    KeyTable normalKeys_;
    KeyTable* currentKeys_ = &normalKeys_;
    CFont editFont_;
    int longPressedKey_ = 0;
    bool longPressEnded_ = false;  // the popup opened; the key's release must not type
    int backBitmaps_[2] = {0, 0};  // "Bk" and "Del"
};
