// The toolkit's message box: a toolkit dialog with the title bar, the message, an icon picture,
// up to five themed buttons laid out by the box type, and optionally a line under the text, a
// "do not show again" check box and a time-out that answers OK. Run modally (`toolkitMessageBox`)
// or made at once as a modeless box (`CModelessMessageBoxDlg`).
#pragma once

#include <array>

#include "source_vk/vkUiUtils/CDlgBase.h"

// Controls of the box's templates.
constexpr UINT kBoxTextId = 20095;
constexpr UINT kBoxSecondLineId = 20110;
constexpr UINT kBoxFirstButtonId = 20005;  // to 20009, one per button record
constexpr UINT kBoxCheckId = 20079;
constexpr UINT kBoxStopIconId = 20089;
constexpr UINT kBoxInformationIconId = 20090;
constexpr UINT kBoxQuestionIconId = 20091;
constexpr UINT kBoxExclamationIconId = 20092;
// lParam: the text of the second line (LPCWSTR).
constexpr UINT kBoxSecondLineMessage = 36269;
// The tick timer's subscription id of the time-out.
constexpr int kBoxTimeOutId = 4;
// "Yes to All" and "No to All" answer these.
constexpr int kAnswerYesToAll = 24;
constexpr int kAnswerNoToAll = 25;

DialogTemplateIds messageBoxTemplates();

class CMessageBoxDlg : public CDlgBase {
public:
    explicit CMessageBoxDlg(CWnd* owner);
    ~CMessageBoxDlg() override;

    // What the box shows; set before it opens. The text's ampersands show as themselves.
    void setMessage(const CString& text, const CString& caption, UINT style);
    void setTimeOut(int milliseconds, bool lockButtons);
    void setToAll(bool yesToAll, bool noToAll);
    void setMenuText(const CString& menuText) { menuText_ = menuText; }
    // In: show the check box; after the run: whether it was checked.
    void setCheckState(bool show) { checkState_ = show; }
    bool checkState() const { return checkState_; }

    // 0 while a modeless box has not ended.
    int modalResult() const { return m_nModalResult; }
    // The answer a modeless box keeps until its window closes; 0 before one was given.
    int storedResult() const { return storedResult_; }

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool sendDefaultCommand() override;

    struct ButtonRecord {
        int result = 0;
        int showCommand = SW_HIDE;
        bool isDefault = false;
        CString caption;
    };

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onButton(UINT id);
    void onCheck();
    void onHelp() { }
    LRESULT onSecondLine(WPARAM wParam, LPARAM lParam);
    LRESULT onTimeOut(WPARAM wParam, LPARAM lParam);
    void OnClose();
    // A modal run ends with the result; a modeless box keeps it and closes itself.
    void endWith(int result);
    void cancelTimeOut();

    CString menuText_;
    CString text_;
    CString caption_;
    int timeOut_ = 0;
    UINT style_ = 0;
    bool yesToAll_ = false;
    bool noToAll_ = false;
    bool checkState_ = false;
    bool lockButtons_ = false;
    std::array<ButtonRecord, 5> buttons_ {};
    int storedResult_ = 0;

    DECLARE_MESSAGE_MAP()

private:
    void showIcon();
    void putButtons();
};

// A box that opens at once, above every other window, and lives on its own. With deleteOnClose
// it is owned by the toolkit until its window is gone, and then deleted.
class CModelessMessageBoxDlg : public CMessageBoxDlg {
public:
    // Makes and shows the window; `isOpen` tells whether that worked.
    CModelessMessageBoxDlg(CWnd* owner, const CString& text, const CString& caption, UINT style, int timeOut,
                           bool yesToAll, bool noToAll, bool deleteOnClose);
    bool isOpen() const { return m_hWnd != nullptr; }

    // Opens a box owned by the toolkit until its window is destroyed; false when it could not be made.
    static bool open(CWnd* owner, const CString& text, const CString& caption, UINT style, int timeOut);
    // The self-owned boxes still open (tests).
    static size_t openCount();

protected:
    void PostNcDestroy() override;

private:
    bool deleteOnClose_;
};
