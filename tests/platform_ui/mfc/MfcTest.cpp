/*
 * Exercises the MFC-style classes on a test device: dialogs with data exchange, reflected control
 * messages, runtime classes, handle maps, application and thread objects, owner-drawn menus and
 * command routing. Small subclasses record what they are called for in lists, counters or flags,
 * and the tests compare these with the expected order. Code that must act while a modal loop is
 * running is brought in by a posted message or a timer. Tests that start threads create them
 * suspended where something has to be set up first, and wait for them before reading what they
 * left behind.
 */
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/Utf8.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/ui/mfc/CDialog.h"
#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

constexpr int kNameId = 300;
constexpr int kAgeId = 301;
constexpr int kSubscribeId = 302;
constexpr int kEchoId = 303;
constexpr int kQuietId = 304;
constexpr UINT kDialogResource = 4001;

// Shared by the two echo buttons, the dialog and the test's script, so that it shows the order of
// calls across all of them.
std::vector<std::string> events;

// A control that sees its own clicks first: one lets the parent see them too, one keeps them.
class EchoButton : public CWnd {
public:
    explicit EchoButton(bool shareWithParent) : share_(shareWithParent) { }

protected:
    // Called while the object is being attached to its control, so these entries come before
    // anything the script records.
    void PreSubclassWindow() override { events.push_back(share_ ? "echo: subclassed" : "quiet: subclassed"); }
    // The EX form of a reflected handler decides by its result: FALSE lets the notification go on
    // to the dialog, TRUE ends it at the button.
    BOOL OnClickedEx()
    {
        events.push_back(share_ ? "echo: clicked (shared)" : "quiet: clicked (kept)");
        return share_ ? FALSE : TRUE;
    }
    DECLARE_MESSAGE_MAP()

private:
    bool share_;
};

BEGIN_MESSAGE_MAP(EchoButton, CWnd)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClickedEx)
END_MESSAGE_MAP()

class PersonDialog : public CDialog {
    // Gives the class a runtime description with its name and base, which IsKindOf and
    // DYNAMIC_DOWNCAST work from.
    DECLARE_DYNAMIC(PersonDialog)
public:
    PersonDialog() : CDialog(kDialogResource), echo_(true), quiet_(false) { }
    CString name = u"Ada";
    int age = 36;
    int subscribe = BST_CHECKED;
    // What the test does once the dialog runs, on its own thread.
    void (*script)(PersonDialog&) = nullptr;
    bool postNcDestroyCalled = false;
    EchoButton echo_;
    EchoButton quiet_;

protected:
    // One function serves both directions. On opening it attaches the two buttons and fills the
    // controls from the members; on OK it reads the controls back into the members. A field that
    // cannot be converted, such as an age of "forty", keeps OK from ending the dialog.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kEchoId, echo_);
        DDX_Control(dx, kQuietId, quiet_);
        DDX_Text(dx, kNameId, name);
        DDX_Text(dx, kAgeId, age);
        DDX_Check(dx, kSubscribeId, subscribe);
    }
    BOOL OnInitDialog() override
    {
        // The base class runs the data exchange, so the controls are attached and filled before
        // the script can look at them.
        CDialog::OnInitDialog();
        // Posted rather than sent: the message waits until initialisation is over and the dialog's
        // loop is running.
        PostMessage(WM_APP);
        return TRUE;
    }
    LRESULT OnRunScript(WPARAM, LPARAM)
    {
        if (script)
            script(*this);
        return 0;
    }
    void OnEcho() { events.push_back("dialog: echo"); }
    void OnQuiet() { events.push_back("dialog: quiet"); }
    // The last call a window object gets; the flag lets the test see that the end of DoModal led
    // here.
    void PostNcDestroy() override { postNcDestroyCalled = true; }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNAMIC(PersonDialog, CDialog)

BEGIN_MESSAGE_MAP(PersonDialog, CDialog)
ON_MESSAGE(WM_APP, OnRunScript)
ON_BN_CLICKED(kEchoId, OnEcho)
ON_BN_CLICKED(kQuietId, OnQuiet)
END_MESSAGE_MAP()

// The application's resources: the person dialog's template.
class PersonResources {
public:
    explicit PersonResources()
    {
        platform::ui::DialogDescription d = okCancelDialog(u"Person", DS_SETFONT);
        d.pointSize = 8;
        d.typeface = u"Tahoma";
        // Name and age are static controls. The exchange goes through the window text, so they
        // serve here without being editable.
        d.items.push_back(control(0x82, SS_LEFT, kNameId, u"", 4, 16, 60, 10));
        d.items.push_back(control(0x82, SS_LEFT, kAgeId, u"", 70, 16, 30, 10));
        d.items.push_back(control(0x80, BS_AUTOCHECKBOX | WS_TABSTOP, kSubscribeId, u"Subscribe", 4, 28, 60, 10));
        d.items.push_back(control(0x80, BS_PUSHBUTTON, kEchoId, u"Echo", 70, 28, 20, 10));
        d.items.push_back(control(0x80, BS_PUSHBUTTON, kQuietId, u"Quiet", 92, 28, 20, 10));
        bytes_ = platform::ui::writeDialogTemplate(d);
        auto module = std::make_shared<platform::ui::ResourceModule>();
        // The resource points into bytes_ instead of holding a copy made here, so the vector may
        // not change or go away while the module is registered.
        module->add(platform::ui::Resource {kResourceDialog, kDialogResource, u"", bytes_.data(), bytes_.size()});
        handle_ = platform::ui::registerResourceModule(module);
        previous_ = platform::ui::setCurrentResourceModule(handle_);
    }
    ~PersonResources()
    {
        // Undone in the reverse order of the constructor: the earlier module becomes current again
        // before this one is unregistered. The bytes are freed only after this body has run.
        platform::ui::setCurrentResourceModule(previous_);
        platform::ui::unregisterResourceModule(handle_);
    }

private:
    std::vector<BYTE> bytes_;
    HINSTANCE handle_ = nullptr;
    HINSTANCE previous_ = nullptr;
};

// Replaces the whole text in one step; no key messages are involved.
void type(HWND window, const char16_t* text)
{
    SetWindowTextW(window, text);
}

}  // namespace

TEST(MfcDialog, ExchangesDataBothWaysAndReflectsNotifications)
{
    UiDevice device;
    PersonResources resources;
    events.clear();
    PersonDialog dialog;
    // A lambda without captures converts to the plain function pointer the member expects, so it
    // reaches the dialog through its parameter and the log through the global.
    dialog.script = [](PersonDialog& dlg) {
        CString shown;
        dlg.GetDlgItemText(kNameId, shown);
        events.push_back("shown name: " + platform::utf16ToUtf8Lossy(shown.str()));
        // The permanent lookup knows only handles with a lasting object attached, so a match
        // proves that the exchange bound echo_ to this control.
        events.push_back(std::string("echo subclassed: ") +
                         (CWnd::FromHandlePermanent(dlg.GetDlgItem(kEchoId)->m_hWnd) == &dlg.echo_ ? "yes" : "no"));
        // Sent messages are handled before the call returns, so the entries of both clicks are
        // complete and in order here.
        SendMessageW(dlg.GetDlgItem(kEchoId)->m_hWnd, BM_CLICK, 0, 0);
        SendMessageW(dlg.GetDlgItem(kQuietId)->m_hWnd, BM_CLICK, 0, 0);
        type(dlg.GetDlgItem(kNameId)->m_hWnd, u"Grace");
        type(dlg.GetDlgItem(kAgeId)->m_hWnd, u"forty");  // not a number: OK does not end the dialog
        // The box started out checked, so one click clears it; the member follows only when the
        // good OK reads it back.
        SendMessageW(dlg.GetDlgItem(kSubscribeId)->m_hWnd, BM_CLICK, 0, 0);
        dlg.SendMessage(WM_COMMAND, IDOK);
        events.push_back(std::string("after a bad OK: ") + (dlg.IsWindowVisible() ? "still shown" : "gone"));
        type(dlg.GetDlgItem(kAgeId)->m_hWnd, u"85");
        // Posted, so it is handled after this script has returned to the dialog's loop. By then
        // the age is 85 and the exchange succeeds.
        PostMessageW(dlg.GetDlgItem(IDOK)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0);  // through IsDialogMessage
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(dialog.postNcDestroyCalled);
    EXPECT_EQ(dialog.name, CString(u"Grace"));
    EXPECT_EQ(dialog.age, 85);
    EXPECT_EQ(dialog.subscribe, static_cast<int>(BST_UNCHECKED));
    // There is no "dialog: quiet" entry, because the quiet button's TRUE kept its click from the
    // dialog.
    EXPECT_EQ(events, (std::vector<std::string> {"echo: subclassed", "quiet: subclassed", "shown name: Ada",
                                                 "echo subclassed: yes", "echo: clicked (shared)", "dialog: echo",
                                                 "quiet: clicked (kept)", "after a bad OK: still shown"}));
}

TEST(MfcObjects, RuntimeClassesAndTemporaryWindowObjects)
{
    UiDevice device;
    PersonDialog dialog;
    // Held through the root class so that the checks have to find the real type at run time.
    CObject* object = &dialog;
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(object->IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_EQ(DYNAMIC_DOWNCAST(CWinThread, object), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(PersonDialog, object), &dialog);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "PersonDialog");

    HWND plain = CreateWindowExW(0, u"Static", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A window made with the plain API has no lasting object. FromHandle then supplies a temporary
    // one and returns the same one when asked again.
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    CWnd* temporary = CWnd::FromHandle(plain);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, plain);
    EXPECT_EQ(CWnd::FromHandle(plain), temporary);
    DestroyWindow(plain);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, u"Static", u"made", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(CWnd::FromHandlePermanent(window.m_hWnd), &window);
    // Saved first because destroying the window sets m_hWnd to null, and the old handle is needed
    // to show that its map entry is gone.
    HWND made = window.m_hWnd;
    ASSERT_TRUE(window.DestroyWindow());
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(made), nullptr);
}

namespace {

// An application with two ways to end. Without a window InitInstance returns FALSE, so no message
// loop runs and ExitInstance answers 7. With one, closing the main window ends the loop, and the
// answer is 40 plus the code of the quit message.
class CountingApp : public CWinApp {
public:
    explicit CountingApp(bool withWindow) : CWinApp(u"Counting"), withWindow_(withWindow) { }
    std::u16string commandLine;
    CWnd window;
    BOOL InitInstance() override
    {
        commandLine = m_lpCmdLine;
        if (!withWindow_)
            return FALSE;
        window.CreateEx(0, u"Static", u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0);
        // Set before the close is handled, since it is the end of the main window that makes the
        // loop quit.
        m_pMainWnd = &window;
        window.PostMessage(WM_CLOSE);  // the main window goes: the loop ends
        return TRUE;
    }
    int ExitInstance() override { return withWindow_ ? 40 + CWinApp::ExitInstance() : 7; }

private:
    bool withWindow_;
};

class WorkerThread : public CWinThread {
public:
    std::vector<int> seen;
    // Atomic because the test polls it while the thread is running. The plain vector above is read
    // only after the thread has been joined.
    std::atomic<int> idleCalls {0};
    BOOL InitInstance() override
    {
        seen.push_back(0);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        ++idleCalls;
        // The count runs 0, 1, 2; the first two answers ask for another call and the third stops
        // them.
        return count < 2;  // three calls each time the queue runs dry
    }

protected:
    void OnWork(WPARAM value, LPARAM)
    {
        seen.push_back(static_cast<int>(value));
        // Value 3 is the agreed last request, and 5 becomes the exit code carried by WM_QUIT.
        if (value == 3)
            PostQuitMessage(5);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WorkerThread, CWinThread)
ON_THREAD_MESSAGE(WM_APP + 5, OnWork)
END_MESSAGE_MAP()

}  // namespace

TEST(MfcApplication, ExitInstanceGivesTheExitCode)
{
    UiDevice device;
    {
        // The block's end destroys the application object, so the second one can take its place
        // and AfxGetApp finds none afterwards.
        CountingApp app(false);
        EXPECT_EQ(platform::ui::runApplication(u"/silent /lang:de"), 7);
        EXPECT_EQ(app.commandLine, u"/silent /lang:de");
        EXPECT_EQ(AfxGetApp(), &app);
    }
    {
        CountingApp app(true);
        EXPECT_EQ(platform::ui::runApplication(u""), 40);  // the main window's end posted WM_QUIT 0
        EXPECT_EQ(app.window.m_hWnd, nullptr);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    // With no application object there is nothing to run, which is reported as -1.
    EXPECT_EQ(platform::ui::runApplication(u""), -1);
}

TEST(MfcApplication, UserInterfaceThreadsServeTheirMessageMaps)
{
    UiDevice device;
    WorkerThread thread;
    ASSERT_TRUE(thread.CreateThread(CREATE_SUSPENDED));
    // The object already has its thread, even though suspended, so a second one is refused.
    EXPECT_FALSE(thread.CreateThread());
    // Requests posted before the thread runs are kept for it.
    EXPECT_TRUE(thread.PostThreadMessage(WM_APP + 5, 1, 0));
    thread.PostThreadMessage(WM_APP + 5, 2, 0);
    // A short wait that has to time out shows that the thread has not started on its own.
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, 20), WAIT_TIMEOUT);
    // ResumeThread returns the suspend count from before the call: 1 when it releases the thread,
    // 0 when the thread was already running.
    EXPECT_EQ(thread.ResumeThread(), 1u);
    EXPECT_EQ(thread.ResumeThread(), 0u);
    // Once the two requests are done the queue runs dry: idle calls until OnIdle says enough.
    for (int waited = 0; thread.idleCalls < 3 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Sent only once the idle calls are over. Had it been queued with the others, the thread could
    // have quit before its queue ever ran dry, and the count of 3 below would not be certain.
    thread.PostThreadMessage(WM_APP + 5, 3, 0);
    EXPECT_EQ(WaitForSingleObject(thread.m_hThread, 10000), WAIT_OBJECT_0);
    thread.Join();
    // The 0 comes from InitInstance and the rest from the posted requests, in the order they were
    // posted.
    EXPECT_EQ(thread.seen, (std::vector<int> {0, 1, 2, 3}));
    EXPECT_EQ(thread.lastMessage().wParam, 5u);
    EXPECT_EQ(thread.idleCalls, 3);
}

namespace {

// A button that draws itself from the WM_DRAWITEM its dialog reflects to it.
class SelfDrawnButton : public CWnd {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT item)
    {
        // Keeps the state of each draw, so that the test can tell a pressed drawing from a normal
        // one.
        drawn.push_back(item->itemState);
        CDC* dc = CDC::FromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, RGB(0, 128, 0));
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfDrawnButton, CWnd)
ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

class HostDialog : public CDialog {
public:
    SelfDrawnButton button;
    int parentDraws = 0;

protected:
    BOOL OnInitDialog() override
    {
        // Attached before the base class goes on with initialisation, so that the object is there
        // to receive the reflected message once the button is painted.
        button.SubclassDlgItem(50, this);
        return CDialog::OnInitDialog();
    }
    // Would count a draw message the button had not taken; the test expects it to stay at 0.
    void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++parentDraws; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostDialog, CDialog)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

}  // namespace

TEST(MfcReflection, AnOwnerDrawnButtonDrawsItselfFromTheReflectedMessage)
{
    UiDevice device;
    platform::ui::DialogDescription d = okCancelDialog(u"Host", WS_VISIBLE);
    d.items.push_back(control(0x80, BS_OWNERDRAW | WS_TABSTOP, 50, u"", 4, 16, 40, 14));
    const TemplateBytes bytes(d);
    HostDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(bytes.get()));
    pump();
    // An empty list would have no last entry for the pressed-state check further down.
    ASSERT_FALSE(dialog.button.drawn.empty());
    EXPECT_EQ(dialog.parentDraws, 0);
    HWND button = dialog.button.m_hWnd;
    RECT r {};
    GetWindowRect(button, &r);
    EXPECT_EQ(platform::ui::screenPixel(r.left + 2, r.top + 2), RGB(0, 128, 0));
    // Shows the button as pressed without a click, which makes it draw again with the selected
    // flag.
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    pump();
    EXPECT_EQ(dialog.button.drawn.back() & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    dialog.DestroyWindow();
}

namespace {

// Both are written on other threads and read by the test, hence atomic.
std::atomic<int> workerRuns {0};
std::atomic<bool> quickThreadGone {false};

// The parameter points to the caller's own int, which has to live until the thread is done; the
// test waits for that. With 4 it adds 4 to the counter and returns 44 as the exit code.
UINT countRun(LPVOID param)
{
    workerRuns += *static_cast<int*>(param);
    return 40 + static_cast<UINT>(*static_cast<int*>(param));
}

// A UI thread whose loop ends with the code of the WM_QUIT it is sent.
class LoopThread : public CWinThread {
    DECLARE_DYNCREATE(LoopThread)
public:
    BOOL InitInstance() override { return TRUE; }
};

IMPLEMENT_DYNCREATE(LoopThread, CWinThread)

// A thread class that ends at once and says when its object is deleted.
class QuickThread : public CWinThread {
    // Lets the thread be created from its RUNTIME_CLASS alone, without the caller constructing an
    // object.
    DECLARE_DYNCREATE(QuickThread)
public:
    ~QuickThread() override { quickThreadGone = true; }
    // FALSE ends the thread without entering a message loop.
    BOOL InitInstance() override { return FALSE; }
};

IMPLEMENT_DYNCREATE(QuickThread, CWinThread)

}  // namespace

TEST(MfcApplication, ThreadsBegunByClassOrFunction)
{
    UiDevice device;
    workerRuns = 0;
    int step = 4;
    // Started suspended so that auto-delete can be switched off before the thread has a chance to
    // end. Otherwise the object could delete itself and the unique_ptr would delete it a second
    // time.
    std::unique_ptr<CWinThread> worker(AfxBeginThread(countRun, &step, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(worker, nullptr);
    worker->m_bAutoDelete = false;  // kept by the test, which waits for it
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(worker->m_hThread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    worker->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(worker->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(workerRuns, 4);
    EXPECT_TRUE(GetExitCodeThread(worker->m_hThread, &code));
    EXPECT_EQ(code, 44u);  // the function's answer

    quickThreadGone = false;
    // This object keeps its auto-delete, so the pointer is only compared with null and never used;
    // the object may already be gone.
    ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(QuickThread)), nullptr);
    // Waits up to 5000 rounds of at least a millisecond, since deletion happens on the other
    // thread at a time the test cannot know.
    for (int waited = 0; !quickThreadGone && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(quickThreadGone);                             // deleted itself when its thread ended
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);  // not a thread class
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

TEST(MfcApplication, AfxMessageBoxIsTitledWithTheApplicationsName)
{
    UiDevice device;
    CountingApp app(false);
    testing::internal::CaptureStderr();
    // No input is supplied: the box answers with its default button, which MB_DEFBUTTON2 makes
    // Cancel. Its title and text are then looked for in what was written to stderr.
    EXPECT_EQ(AfxMessageBox(u"Card full", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("\"Counting\""), std::string::npos) << log;
    EXPECT_NE(log.find("Card full"), std::string::npos) << log;
}

namespace {

// A modeless window object that deletes itself once its window is gone.
class SelfDeleting : public CWnd {
public:
    // The flag belongs to the caller, because the object itself cannot be asked once it is
    // deleted.
    explicit SelfDeleting(bool& gone) : gone_(gone) { }

protected:
    void PostNcDestroy() override
    {
        gone_ = true;
        // Must be the last statement, as no member may be touched after it. It also means that the
        // object has to come from new.
        delete this;
    }

private:
    bool& gone_;
};

}  // namespace

// Under the address sanitizer this also shows that nothing touches the object once it is gone.
TEST(MfcObjects, AnObjectDeletedInPostNcDestroyIsNotTouchedAfterwards)
{
    UiDevice device;
    // In the second case the window goes while WM_CLOSE is still being handled, so control returns
    // through the object's message handling after the object is gone.
    const struct {
        const char* name;
        void (*destroy)(CWnd*);
    } cases[] = {
            {"destroyed by its owner", [](CWnd* object) { EXPECT_TRUE(object->DestroyWindow()); }},
            {"destroyed while it handles a message",
             [](CWnd* object) { ::SendMessageW(object->m_hWnd, WM_CLOSE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool gone = false;
        auto* object = new SelfDeleting(gone);
        ASSERT_TRUE(object->CreateEx(0, u"Static", u"tool", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        // Copied while the object still exists; reading it through the pointer after the destroy
        // step would touch freed memory.
        const HWND window = object->m_hWnd;
        c.destroy(object);  // the object is gone when this returns
        EXPECT_TRUE(gone);
        EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    }
}

namespace {

// A menu that measures and draws its own items.
class DrawnMenu : public CMenu {
public:
    std::vector<std::string> calls;
    void MeasureItem(LPMEASUREITEMSTRUCT item) override
    {
        calls.push_back("measure " + std::to_string(item->itemID));
        item->itemWidth = 50;
        item->itemHeight = 16;
    }
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        // Repeated draws leave one entry, which keeps the expected list independent of how often
        // the menu is painted.
        if (calls.empty() || calls.back().rfind("draw", 0) != 0)
            calls.push_back("draw " + std::to_string(item->itemID));
    }
};

}  // namespace

TEST(MfcMenus, OwnerDrawnItemsGoToTheMenusObject)
{
    UiDevice device;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, u"Static", u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    DrawnMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // The last argument is item data, not text, because the item is owner-drawn.
    menu.AppendMenu(MF_OWNERDRAW, 31, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(5)));
    menu.AppendMenu(MF_STRING, 32, u"Plain");
    EXPECT_EQ(CMenu::FromHandlePermanent(menu.m_hMenu), &menu);
    CString text;
    menu.GetMenuString(32, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString(u"Plain"));
    // The keys come with a timer, after the menu is drawn.
    owner.SetTimer(1, 1, [](HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    });
    // Down selects the first item, 31, and Enter returns it. The plain item 32 leaves no entry in
    // the calls, since only owner-drawn items are passed to the menu's object.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), 31);
    EXPECT_EQ(menu.calls, (std::vector<std::string> {"measure 31", "draw 31"}));
    // Kept aside so that the test can ask about the handle after DestroyMenu.
    HMENU handle = menu.m_hMenu;
    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(IsMenu(handle));
    EXPECT_EQ(CMenu::FromHandlePermanent(handle), nullptr);
    owner.DestroyWindow();
}

TEST(MfcApplication, ThreadsKeepTheirPriorityAndGiveTheirExitCode)
{
    UiDevice device;
    std::unique_ptr<CWinThread> loop(
            AfxBeginThread(RUNTIME_CLASS(LoopThread), THREAD_PRIORITY_ABOVE_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(loop, nullptr);
    // Switched off while the thread is still suspended, because the unique_ptr owns the object and
    // its handle is used to the end of the test.
    loop->m_bAutoDelete = false;
    EXPECT_EQ(GetThreadPriority(loop->m_hThread), THREAD_PRIORITY_ABOVE_NORMAL);
    loop->ResumeThread();
    // Set through the handle and read through the object, which shows that both refer to the same
    // thread's priority.
    EXPECT_TRUE(SetThreadPriority(loop->m_hThread, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(loop->GetThreadPriority(), THREAD_PRIORITY_IDLE);
    for (int level : {-1, 8, THREAD_PRIORITY_ERROR_RETURN}) {
        // Reset in each round so that an error left by the previous level cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(loop->m_hThread, level)) << level;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(GetThreadPriority(loop->m_hThread), THREAD_PRIORITY_IDLE);  // a refused level changes nothing
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(loop->m_hThread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);  // its loop waits for messages
    // WM_QUIT ends the thread's loop, and its wParam of 7 becomes the exit code read below.
    ASSERT_TRUE(loop->PostThreadMessage(WM_QUIT, 7, 0));
    EXPECT_EQ(WaitForSingleObject(loop->m_hThread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(loop->m_hThread, &code));
    EXPECT_EQ(code, 7u);  // ExitInstance's answer: the code of WM_QUIT

    // Handles that name no thread.
    HANDLE notAThread = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(0x7654));
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(notAThread, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetThreadPriority(notAThread), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    // The handle is good here, so the error has to name the missing result pointer and not the
    // handle.
    EXPECT_FALSE(GetExitCodeThread(loop->m_hThread, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

namespace {

// A window whose map takes one command.
class CommandWindow : public CWnd {
public:
    int taken = 0;

protected:
    void onGo() { ++taken; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandWindow, CWnd)
ON_COMMAND(4100, onGo)
END_MESSAGE_MAP()

}  // namespace

TEST(MfcCommands, MenuAndAcceleratorCommandsReachTheCommandEntry)
{
    UiDevice device;
    CommandWindow window;
    ASSERT_TRUE(window.CreateEx(0, u"Static", u"commands", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    HWND control = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 5, 5, window.m_hWnd, nullptr, nullptr, nullptr);
    // A menu sends code 0 and an accelerator code 1, both without a control handle, and both count
    // as the command. With a control handle only BN_CLICKED, which is also 0, does; code 1 is then
    // some other notification and leaves the counter at 0.
    const struct {
        const char* name;
        WPARAM wParam;
        HWND from;
        int taken;
    } cases[] = {
            {"from a menu", MAKEWPARAM(4100, 0), nullptr, 1},
            {"from an accelerator", MAKEWPARAM(4100, 1), nullptr, 1},
            {"a control's clicked notification", MAKEWPARAM(4100, BN_CLICKED), control, 1},
            {"another notification of a control", MAKEWPARAM(4100, 1), control, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from 0, so that taken shows this message's effect alone.
        window.taken = 0;
        window.SendMessage(WM_COMMAND, c.wParam, reinterpret_cast<LPARAM>(c.from));
        EXPECT_EQ(window.taken, c.taken);
    }
    window.DestroyWindow();
}
