// The application: one object per program, made before the program starts its window layer.
// platform::ui::runApplication plays the device's start: the command line is stored, then
// InitInstance; when it answers TRUE the message loop runs; ExitInstance gives the exit code.
#pragma once

#include <string>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CWinThread.h"

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    const WCHAR* m_lpCmdLine = u"";
    const WCHAR* m_pszAppName = u"";
    int m_nCmdShow = 1;

private:
    friend int runApplicationImpl(const std::u16string&);
    CString commandLine_;
    CString appName_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module dialogs, bitmaps and icons are loaded from.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The system message box, owned by the main window (or the active one), titled with the
// application's name.
int AfxMessageBox(LPCWSTR text, UINT type = 0, UINT helpId = 0);

namespace platform::ui {

// Runs the application object with the command line (the program's arguments after its name);
// answers the exit code. -1 when no application object exists.
int runApplication(const std::u16string& commandLine);

}  // namespace platform::ui
