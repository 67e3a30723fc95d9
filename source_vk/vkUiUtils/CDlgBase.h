// The base of every toolkit dialog: picks the template for the screen type, draws the title bar
// and the themed background, themes and lays out the children, sends keys to overridable hooks,
// closes nested dialogs in order and runs every message inside the crash guard.
#pragma once

#include <initializer_list>
#include <memory>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CDialog.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/WindowsEventSink.h"


// Commands and messages of the toolkit's dialogs.
constexpr UINT kCloseByTitleCommand = 41829;     // the title bar's close button: closes the nested chain
constexpr UINT kOkAndCloseCommand = 41830;       // OK, then the close goes on to the parent
constexpr UINT kCaptionMenuCommand = 41831;      // opens the caption slot's menu
constexpr UINT kTitleMenuCommand = 36069;        // opens the application menu
constexpr UINT kHelpCommand = 50000;             // the application menu's Help
constexpr UINT kKeyboardButtonCommand = 50073;   // the title bar's keyboard button
constexpr UINT kOpenKeyboardMessage = 0xA338;    // lParam: the tapped control
constexpr UINT kCheckScreenTypeMessage = 0xA368;
constexpr UINT kIsToolkitDialogMessage = 0xA38A;  // answers 1 from a toolkit dialog
constexpr UINT kToolkitQueryMessage = 0xA38B;
constexpr UINT kChildDialogCountMessage = 0xA3C5;  // wParam: the receiver's window; lParam: 1 opened, 0 closed
constexpr UINT kScreenChangeSetting = 0x3002;      // WM_SETTINGCHANGE's wParam for a new screen size
constexpr UINT_PTR kDeferredInitTimer = 7777777;

class CDlgBase : public CDialog, public TitlebarHost {
    DECLARE_DYNAMIC(CDlgBase)
public:
    // Builds the dialog over the template of the current screen type; a parent dialog with a window
    // counts this one among its open children.
    explicit CDlgBase(const DialogTemplateIds& templates, CWnd* parent = nullptr, bool counted = true);
    ~CDlgBase() override;
    CDlgBase(const CDlgBase&) = delete;
    CDlgBase& operator=(const CDlgBase&) = delete;

    // Options; they take effect at the next initialisation.
    void setTitleOkButton();       // OK button; no close button and no second Cancel
    void setTitleCancelAsClose();  // Cancel at the close position; no second Cancel
    void clearTitleCancel();       // no second Cancel when many dialogs are open
    void clearTitleClose();
    void clearTitleCommand();  // no application-menu button
    void clearTitleCaption();
    void setFullScreen(bool fullScreen);
    void excludeFromDialogStack();

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* message) override;
    void OnOK() override;
    void OnCancel() override;

    // Hooks, in this order. A key hook answers true when it consumed the key.
    virtual void clearTitleMenuItems(int position);
    virtual void setKeyboardTitleIcon();
    virtual bool onKeyF1() { return false; }
    virtual bool onKeyF2() { return false; }
    virtual bool onKeyF3() { return false; }
    virtual bool onKeyF4() { return false; }
    virtual bool onKeyF5() { return false; }
    virtual bool onKeyF6() { return false; }
    virtual bool onKeyF7() { return false; }
    virtual bool onKeyF8() { return false; }
    virtual bool onKeyF9() { return false; }
    virtual bool sendDefaultCommand();  // Enter
    virtual bool onEscapeKey() { return false; }
    virtual bool onUpKeyDown() { return false; }
    virtual bool onDownKeyDown() { return false; }
    virtual bool onLeftKeyDown() { return false; }
    virtual bool onRightKeyDown() { return false; }
    virtual bool spareKeyHook1() { return false; }
    virtual bool spareKeyHook2() { return false; }
    virtual bool onUpKeyUp() { return false; }
    virtual bool onDownKeyUp() { return false; }
    virtual bool onLeftKeyUp() { return false; }
    virtual bool onRightKeyUp() { return false; }
    virtual bool onCtrlUpKeyDown();  // forgets the held Ctrl
    virtual bool onCtrlDownKeyDown();
    virtual bool onCtrlAddKeyUp() { return false; }
    virtual bool onCtrlSubtractKeyUp() { return false; }
    virtual bool spareKeyHook3() { return false; }
    virtual void relayoutForScreen();
    virtual void afterFitToScreen(WPARAM, LPARAM) { }
    virtual void checkDialogSize();  // once, after the initialisation
    virtual void onKeyboardCommand(WPARAM, UINT) { }
    virtual bool resume3DView() { return true; }
    virtual bool detectNested();
    virtual bool suppressTitleOffset() { return true; }
    virtual SIZE getRequiredDialogSize();  // dialog units
    virtual void openTitleMenu();
    virtual void closeByTitle();
    virtual void afterSubclassControls() { }
    virtual LRESULT answerToolkitQuery(WPARAM, LPARAM) { return 2; }

    // Places the children where the template puts them; `noMissingReport` keeps quiet about
    // children the template lacks.
    void layoutFromTemplate(UINT templateId, bool noMissingReport);
    SIZE getTemplatePixelSize() const;
    Titlebar& getTitleBar() { return titleBar_; }
    bool titlebarFullScreen() const override { return fullScreen_; }
    SIZE titlebarTemplateSize() const override;
    // The window text, and the title bar's caption when the caption is shown.
    void SetWindowText(LPCWSTR text);

    // Child controls by id. A missing control is logged (and, with `check` or where noted,
    // reported) and the operation does nothing.
    CWnd* getControl(UINT id, bool check = true);
    void setItemText(UINT id, LPCWSTR text);
    CString getItemText(UINT id);
    int getItemTextToBuffer(UINT id, LPWSTR buffer, int size);
    void enableItem(UINT id, bool enable);
    void showItem(UINT id, int showState);  // a missing control is only logged
    bool isItemChecked(UINT id);
    void focusItem(UINT id);
    // Hides each listed control (0 skipped); false when one is missing.
    bool hideItems(std::initializer_list<UINT> ids);

    // The application menu: the dialog's own items, a separator, then Help.
    void insertTitleMenuItem(LPCWSTR text, UINT command);  // just before the Help part
    void insertTitleMenuSeparator();
    void removeTitleMenuItem(int position);  // then the separators left at either end
    bool checkTitleMenuItem(UINT command, bool checked);  // whether it was checked
    int findTitleMenuItem(UINT command);  // -1 when missing
    // The keyboard button (command 50073) in the slot of that letter.
    void addKeyboardTitleButton(char letter);

    // A message box owned by this dialog.
    int messageBox(LPCWSTR text, LPCWSTR caption, UINT flags, DWORD extra = 0);

    // The close that waits for open child dialogs.
    enum PendingAction : int { PENDING_NONE = 0, PENDING_OK = 1, PENDING_CANCEL = 2 };

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT onInitDialogMessage(WPARAM wParam, LPARAM lParam);
    LRESULT onPaint(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT controlType);
    LRESULT onEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT onSize(WPARAM wParam, LPARAM lParam);
    LRESULT onActivate(WPARAM wParam, LPARAM lParam);
    LRESULT onDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT onTimer(WPARAM wParam, LPARAM lParam);
    LRESULT onSettingChange(WPARAM wParam, LPARAM lParam);
    LRESULT onCheckScreenType(WPARAM wParam, LPARAM lParam);
    LRESULT onFitted(WPARAM wParam, LPARAM lParam);
    LRESULT onOpenKeyboard(WPARAM wParam, LPARAM lParam);
    LRESULT onHelp(WPARAM wParam, LPARAM lParam);
    LRESULT onIsToolkitDialog(WPARAM wParam, LPARAM lParam);
    LRESULT onToolkitQuery(WPARAM wParam, LPARAM lParam);
    LRESULT onEditFocus(WPARAM wParam, LPARAM lParam);
    LRESULT onAnswerZero(WPARAM wParam, LPARAM lParam);
    LRESULT onChildDialogCount(WPARAM wParam, LPARAM lParam);
    LRESULT onShowMessageOfKind(WPARAM kind, LPARAM text);  // 41913
    void onCaptionMenu();
    void onOkAndClose();

    // Lays the dialog out again when the screen type differs from that of its layout.
    void followScreenType();
    void putTitleButtons();
    void putMenuButton();
    // Where the application menu's own items end: before the separator that precedes Help.
    int titleMenuInsertPosition();
    // The parent's window, when there is a parent with a window; else null.
    HWND parentWindow() const;
    // Tells the parent that a child dialog of its opened (true) or closed.
    void tellParentChildDialog(bool opened) const;

    bool ctrlDown_ = false;
    bool titleOk_ = false;
    bool titleClose_ = true;
    bool cancelAsClose_ = false;
    bool secondCancel_ = true;
    bool caption_ = true;
    bool menuButton_ = true;
    bool excludedFromStack_ = false;
    bool nested_ = false;
    bool keyboardOnTap_ = true;
    Titlebar titleBar_;
    DlgPainter painter_;
    int openDialogsAtInit_ = 0;
    bool counted_ = true;
    bool fullScreen_ = true;
    HWND focusedEdit_ = nullptr;
    DialogTemplateIds templates_;
    SIZE lastSize_ {0, 0};
    ScreenType screenType_ = SCREEN_QVGA;
    HINSTANCE resourceModule_ = nullptr;
    int openChildDialogs_ = 0;
    int pendingAction_ = PENDING_NONE;
    std::shared_ptr<zel::msgs::WindowsEventSink> eventSink_;

    DECLARE_MESSAGE_MAP()
};
