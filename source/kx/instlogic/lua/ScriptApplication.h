// What installer scripts reach of the application: its message box and its main window. The
// application installs its implementation at start-up; without one (silent runs, tests that set
// none) a message box shows nothing and answers OK, and shell requests have no owner window.
#pragma once

#include "platform/base/CString.h"
#include "platform/os/system/DeviceInfoApi.h"

class ScriptApplication {
public:
    virtual ~ScriptApplication() = default;
    // Shows a box with the active window as owner; the identifier of the button pressed.
    virtual int showMessageBox(const CString& text, const CString& caption, UINT style) = 0;
    // The application's main window; null when there is none.
    virtual HWND getMainWindow() = 0;
};

// Not owned; null removes it.
void setScriptApplication(ScriptApplication* application);
ScriptApplication* getScriptApplication();
