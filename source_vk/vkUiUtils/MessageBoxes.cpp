/*
 * Shows message boxes in three ways and answers with a button's result where there is one.
 * toolkitMessageBox runs a modal box or opens a modeless one, messageBoxWithFiltering waits on a
 * modeless box in its own message loop, and showMessageOfKind posts a text to the message-parent
 * window without waiting. Posted texts wait in a shared, locked list until the receiver takes them
 * by handle. The first two check whether boxes can be shown at all, and otherwise write the text
 * out and answer 2.
 */
#include "source_vk/vkUiUtils/MessageBoxes.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The same value as the Cancel button's, so a caller cannot tell a box that was not made from one
// that was cancelled.
constexpr int kBoxNotMade = IDCANCEL;
constexpr UINT kDroppedWhileWaiting = 1848;
// The upper end of the range is included. kShowMessageOfKind is 41913, above 32768, so messages of
// a kind wait in the queue while messageBoxWithFiltering runs its loop.
constexpr UINT kLastMessageServed = 0x8000;

// Where nobody can answer, a box would wait for ever: its text goes to the log and to standard
// error instead, and the answer is that of a box that could not be made.
int answerUnseen(const CString& text, const CString& caption, UINT style)
{
    LogPrintf(u"Message box \"%s\" (style 0x%X) not shown, answered %d: %s", caption.GetString(), style, kBoxNotMade,
              text.GetString());
    std::fprintf(stderr, "%s: %s\n", platform::utf16ToUtf8Lossy(caption.str()).c_str(),
                 platform::utf16ToUtf8Lossy(text.str()).c_str());
    std::fflush(stderr);
    return kBoxNotMade;
}

// The copies of texts handed to a window with 41913, until it takes them. Only a copy made here is
// ever taken, and what no window took is freed at exit.
class PostedTexts {
public:
    LPARAM add(std::unique_ptr<CString> text)
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(std::move(text));
        // The handle is the address of the text itself. It stays good when the vector grows,
        // because only the pointers move then.
        return reinterpret_cast<LPARAM>(texts_.back().get());
    }
    std::unique_ptr<CString> take(LPARAM handle)
    {
        std::lock_guard lock(mutex_);
        for (auto it = texts_.begin(); it != texts_.end(); ++it) {
            // The handle is compared but not read through, so one that is not in the list simply
            // finds nothing.
            if (reinterpret_cast<LPARAM>(it->get()) == handle) {
                std::unique_ptr<CString> text = std::move(*it);
                texts_.erase(it);
                return text;
            }
        }
        return nullptr;
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<CString>> texts_;
};

PostedTexts& postedTexts()
{
    static PostedTexts texts;
    return texts;
}

CWnd* ownerOrMainWindow(HWND owner)
{
    // A missing owner and one whose window is already gone both lead to the main window.
    if (owner && IsWindow(owner))
        return CWnd::FromHandle(owner);
    return AfxGetMainWnd();
}

int runModalBox(CWnd* owner, const CString& text, const CString& caption, UINT style,
                const MessageBoxOptions& options)
{
    CMessageBoxDlg box(owner);
    box.setMessage(text, caption, style);
    box.setTimeOut(options.timeOut, options.lockButtons);
    box.setToAll(options.yesToAll, options.noToAll);
    box.setMenuText(options.menuText);
    box.setCheckState(options.checkResult != nullptr);
    const INT_PTR result = box.DoModal();
    // Written before the result is tested, so the caller's flag is set even when the box could not
    // be made.
    if (options.checkResult)
        *options.checkResult = box.checkState();
    if (result < 0) {
        LogPrintf(u"Message box \"%s\" could not be made", caption.GetString());
        return kBoxNotMade;
    }
    return static_cast<int>(result);
}

}  // namespace

int toolkitMessageBox(HWND owner, const CString& text, const CString& caption, UINT style,
                      const MessageBoxOptions& options)
{
    // Played before the check below, so the sound is asked for even where the box itself is not
    // shown.
    if (options.sound != kNoSound)
        playSound(options.sound);
    const CString warning = xlateText(u"Warning");
    CString shownCaption = caption.IsEmpty() ? warning : caption;
    // True for an empty caption and also when the caller passed the translated word itself. A
    // Yes/No style 0x4 then becomes 0x34.
    if (shownCaption == warning)
        style |= MB_ICONEXCLAMATION;
    if (!platform::ui::messageBoxesShown())
        return answerUnseen(text, shownCaption, style);
    try {
        CWnd* parent = ownerOrMainWindow(owner);
        // The box is still open when this returns, so the 2 says nothing about the user's choice.
        // Of the options only the time-out reaches it.
        if (options.modeless) {
            CModelessMessageBoxDlg::open(parent, text, shownCaption, style, options.timeOut);
            return kBoxNotMade;
        }
        return runModalBox(parent, text, shownCaption, style, options);
    } catch (const std::bad_alloc&) {
        LogPrintf(u"Message box \"%s\": out of memory", shownCaption.GetString());
        return kBoxNotMade;
    }
}

int toolkitMessageBoxNoParent(const CString& text, const CString& caption, UINT style)
{
    // The owner is looked up at each call, so the box belongs to whichever dialog is on top at
    // that moment.
    return toolkitMessageBox(getMessageOwnerWindow(), text, caption, style, MessageBoxOptions {});
}

int messageBoxWithFiltering(const CString& text, const CString& caption, UINT style,
                            const MessageBoxOptions& options)
{
    if (!platform::ui::messageBoxesShown())
        return answerUnseen(text, caption, style);
    // Only yesToAll and noToAll are used from the options; the time-out is passed as 0. The object
    // is held here so that its stored result can still be read after its window has gone.
    auto box = std::make_unique<CModelessMessageBoxDlg>(CWnd::FromHandle(getMessageOwnerWindow()), text, caption,
                                                        style, 0, options.yesToAll, options.noToAll, false);
    LogPrintf(u"[messageBoxWithFiltering] User message. Caption: '%s' Text: '%s'", caption.GetString(),
              text.GetString());
    if (!box->isOpen())
        return kBoxNotMade;
    const HWND window = box->m_hWnd;
    int result = 0;
    for (;;) {
        // Takes messages for all windows of the thread, so the others go on working while the box
        // waits.
        MSG msg {};
        // Private messages above the range stay queued for the loop that waits for them.
        if (!GetMessageW(&msg, nullptr, 0, kLastMessageServed)) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside this one
            result = 0;
            break;
        }
        // Only messages for the box or its children go through its pre-translation. One consumed
        // there must not be dispatched again.
        const bool forBox = msg.hwnd && (msg.hwnd == window || IsChild(window, msg.hwnd));
        if (!forBox || !CWnd::WalkPreTranslateTree(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // 0 means that nobody has answered yet, and the loop goes on.
        result = box->modalResult();
        if (result != 0)
            break;
        // The box went with its owner before anyone answered.
        if (!IsWindow(window)) {
            result = box->storedResult() != 0 ? box->storedResult() : kBoxNotMade;
            break;
        }
        MSG dropped {};
        // Clears the waiting 1848 messages after each message served, so that they do not pile up
        // behind the box.
        while (PeekMessageW(&dropped, nullptr, kDroppedWhileWaiting, kDroppedWhileWaiting, PM_REMOVE)) {
            // The window layer hands out a quit whatever the range asked for: it stays for the loop.
            if (dropped.message == WM_QUIT) {
                // Removing the quit here would lose it. Posted again, it makes the next
                // GetMessageW return 0, which ends the outer loop with the answer 0 and passes the
                // quit on.
                PostQuitMessage(static_cast<int>(dropped.wParam));
                break;
            }
        }
    }
    return result;
}

CString messageKindCaption(int kind)
{
    switch (kind) {
    case kMessageWarning:
        return xlateText(u"Warning");
    case kMessageError:
        return xlateText(u"Error");
    // Covers kMessageInfo and any value not listed, such as 1; messageKindStyle treats the same
    // values as information, so caption and icon agree.
    default:
        return xlateText(u"Info");
    }
}

UINT messageKindStyle(int kind)
{
    switch (kind) {
    case kMessageWarning:
        return MB_ICONEXCLAMATION;
    case kMessageError:
        return MB_ICONSTOP;
    default:
        return MB_ICONINFORMATION;
    }
}

void showMessageOfKind(const CString& text, int kind)
{
    if (HWND parent = getMessageParentWindow(); parent && IsWindow(parent)) {
        // The copy is in the list before the message is posted, because a receiver on another
        // thread may ask for it before PostMessageW returns.
        const LPARAM copy = postedTexts().add(std::make_unique<CString>(text));
        if (!PostMessageW(parent, kShowMessageOfKind, static_cast<WPARAM>(kind), copy)) {
            LogPrintf(u"A message for the message window was lost: %s", text.GetString());
            // Nobody will ask for this copy, so it is taken back and freed with the discarded
            // result; otherwise it would stay in the list until exit.
            postedTexts().take(copy);
        }
        return;
    }
    // With no window to own it, the box is made topmost. Unlike the posted message, this call
    // returns only after the user has answered.
    MessageBoxW(nullptr, text.GetString(), messageKindCaption(kind).GetString(), messageKindStyle(kind) | MB_TOPMOST);
}

std::unique_ptr<CString> takeMessageOfKindText(LPARAM lParam)
{
    // The receiver has to call this once for each message, since a text that is not taken stays in
    // the list.
    return postedTexts().take(lParam);
}
