/*
 * Keeps the program's single application object reachable from free functions and runs it. The
 * constructor registers the object in an atomic pointer, and runApplication then stores the
 * command line, makes the object the current thread's and calls InitInstance, followed by Run or
 * ExitInstance. Main window, instance and message box helpers look the object up and cope with its
 * absence.
 */
#include "platform/ui/mfc/CWinApp.h"

#include <atomic>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/internal/MfcInternals.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"

namespace {

std::atomic<CWinApp*> application {nullptr};

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCWSTR appName) : appName_(appName ? appName : u"")
{
    // Points into appName_, so that string must stay unchanged as long as the pointer is used.
    m_pszAppName = appName_;
    application.store(this);
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the registration only if it still names this object; one constructed later stays
    // registered.
    application.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp()
{
    return application.load();
}

CWnd* AfxGetMainWnd()
{
    // The calling thread's own main window comes first, the application's second.
    if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd)
        return thread->m_pMainWnd;
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return platform::ui::currentResourceModule();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    platform::ui::setCurrentResourceModule(module);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    HWND owner = main && IsWindow(main->m_hWnd) ? main->m_hWnd : GetActiveWindow();
    CWinApp* app = AfxGetApp();
    return MessageBoxW(owner, text, app ? app->m_pszAppName : u"", type);
}

int runApplicationImpl(const std::u16string& commandLine)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->commandLine_ = CString(commandLine);
    app->m_lpCmdLine = app->commandLine_;
    // The application does not pass through CreateThread, so its id is set here; CWnd::OnNcDestroy
    // compares it before it posts the quit message.
    app->m_nThreadID = GetCurrentThreadId();
    platform::ui::setCurrentThread(app);
    // The application stops being the thread's however its run ends, an exception included:
    // windows destroyed later must not reach an application object that is gone.
    struct CurrentThreadScope {
        ~CurrentThreadScope() { platform::ui::setCurrentThread(nullptr); }
    } scope;
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}

int platform::ui::runApplication(const std::u16string& commandLine)
{
    return runApplicationImpl(commandLine);
}
