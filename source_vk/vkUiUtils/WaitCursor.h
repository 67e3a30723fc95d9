// The wait cursor: an animation in the middle of the screen, with an optional caption under it,
// shown while the user-interface thread is busy. Because that thread is the busy one, the cursor
// lives on a thread of its own, which makes, animates and removes its window; the user-interface
// thread only posts requests to it. The cursor appears on request (beginWaitCursor, after 500 ms)
// or by itself when the user-interface thread has handled a message other than a paint and then
// sends nothing for 3000 ms. Windows that must not be covered hold it off while they are shown;
// the holds are counted, so a window opened over another one gives back only its own.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CWinThread.h"
#include "platform/ui/mfc/CWnd.h"

// The thread message of the cursor's requests; wParam says which.
constexpr UINT kWaitCursorRequestMessage = WM_USER + 1;
enum WaitCursorRequest : WPARAM {
    kWaitCursorShow = 0,        // lParam: delay in milliseconds before the window is made
    kWaitCursorHide = 1,        // removes the window, restoring the screen under its caption
    kWaitCursorQuit = 2,        // removes the window and ends the thread
    kWaitCursorResetEvent = 3,  // clears a pending wake-up of the idle wait
};

class CWaitCursorThread;

// The full-screen, top-most window that plays the animation. It draws no background, so the
// screen below stays visible. It deletes itself when its window is destroyed.
class CWaitCursorWnd : public CWnd {
public:
    explicit CWaitCursorWnd(CWaitCursorThread& owner);
    ~CWaitCursorWnd() override;

    // The window class: no cursor, no background. Registered while it is not.
    static bool registerClass();
    static const WCHAR* className();

    // Makes the window over the whole screen, hides the mouse cursor and starts the animation.
    // False when the window could not be made: the object is then still the caller's.
    bool create();
    // The caption under the animation (empty: none); repainted with the next paint.
    void setText(const CString& text);
    bool hasSavedBackground() const;

protected:
    void PostNcDestroy() override;
    void OnPaint();
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void paintCaption(HDC dc, const RECT& client, const RECT& frame, const CString& text, bool textChanged);
    void restoreBackground(HDC dc);
    void saveBackground(HDC dc);

    CWaitCursorThread& owner_;
    int frame_ = 0;
    SIZE frameSize_ {};
    SIZE textExtent_ {};
    RECT textRect_ {};
    CBitmap savedBackground_;  // the screen under textRect_, taken before the caption was drawn
    CString text_;
    bool textChanged_ = false;
    bool tick_ = false;
    bool created_ = false;
};

// For tests that step the thread: how many requests it has handled, idle waits it has begun,
// idle waits that ran out (counted once the thread has acted on them) and windows it has shown.
struct WaitCursorProgress {
    int requests = 0;
    int idleWaits = 0;
    int idleTimeouts = 0;
    int windows = 0;
};

// The cursor's thread: one per process, made at the first start and never deleted. Its object
// outlives the thread; once stopped, it does not start again.
class CWaitCursorThread : public CWinThread {
    DECLARE_DYNAMIC(CWaitCursorThread)
public:
    // The instance, made (its thread created suspended, above normal priority) when there is
    // none yet; null when the thread could not be created.
    static CWaitCursorThread* instance();
    // The instance, or null before the first instance() call.
    static CWaitCursorThread* existing();

    ~CWaitCursorThread() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnIdle(LONG count) override;

    // The animation's frames (null where one did not load), loaded and freed by the thread.
    HBITMAP frame(int index) const;

    // The user-interface thread's side.
    void setRequestEvent();
    void resetRequestEvent();
    bool postRequest(WaitCursorRequest request, LPARAM lParam = 0) const;
    // Replaces the caption and hands it to the window; false when there is no window.
    bool setTextToWindow(const CString& text);
    bool hasWindow() const;
    WaitCursorProgress progress() const;

    // 1 while no hold is in force (the idle cursor may appear), else 0.
    std::atomic<int> enabled {1};
    // Holds taken by showWaitCursor(false) and not yet given back by showWaitCursor(true).
    std::atomic<int> holds {0};
    std::atomic<int> busy {1};
    // Guards the window and the caption; the thread takes it again while it holds it.
    mutable std::recursive_mutex lock;

protected:
    DECLARE_MESSAGE_MAP()

private:
    CWaitCursorThread();
    void OnRequest(WPARAM request, LPARAM lParam);
    void showWindow(DWORD delayMs);
    void hideWindow();
    void destroyWindow();

    std::array<CBitmap, 8> frames_;
    HANDLE requestEvent_ = nullptr;
    std::atomic<int> requestsHandled_ {0};
    std::atomic<int> idleWaits_ {0};
    std::atomic<int> idleTimeouts_ {0};
    std::atomic<int> windowsShown_ {0};
    CWaitCursorWnd* window_ = nullptr;  // guarded by `lock`; the window deletes itself
    CString text_;                      // guarded by `lock`
};

// Makes the thread when needed and lets it run.
void startWaitCursorThread();
// Ends the thread (waiting up to 30 seconds); reported when it was never made.
void stopWaitCursorThread();
// Holds the cursor off (false) or gives back one hold (true): the cursor is allowed again when
// every hold has been given back, and a give-back without a hold changes nothing. Holding it off
// with `hideNow` also removes a window that is shown.
void showWaitCursor(bool show, bool hideNow = false);
// Holds the cursor off, hiding a shown window, for the object's life.
class WaitCursorHold {
public:
    WaitCursorHold();
    ~WaitCursorHold();
    WaitCursorHold(const WaitCursorHold&) = delete;
    WaitCursorHold& operator=(const WaitCursorHold&) = delete;
};
// Asks the thread to remove the window.
void hideWaitCursorNow();
// Nested: the window appears 500 ms after the first begin with the text as its caption (null:
// none), and goes at the matching end.
void beginWaitCursor(LPCWSTR text);
void endWaitCursor();
// Every message a toolkit dialog pre-translates: the thread counts as busy after any message
// but a paint.
void noteUiMessage(UINT message);

// The object the toolkit installs as the library's wait-cursor hook (setWaitCursorHook).
class WaitCursorHook {
public:
    virtual ~WaitCursorHook() = default;
    // Holds the idle cursor off, then begins the cursor with the text.
    virtual void begin(LPCWSTR text);
    // Ends the cursor, then allows the idle cursor again.
    virtual void end();
    virtual void enable(bool show, bool hideNow);
};

// The nesting count of begin and end.
int waitCursorNesting();

// The instance's progress (nothing before it exists).
WaitCursorProgress waitCursorProgressForTests();
// Stops and drops the instance so that a test can start a new one.
void resetWaitCursorForTests();
