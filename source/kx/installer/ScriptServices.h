// What installer scripts reach of the application: its message box and its main window.
#pragma once

#include "source/kx/instlogic/lua/ScriptApplication.h"

class ScriptServices : public ScriptApplication {
public:
    // Installed for the lifetime of the object.
    ScriptServices();
    ~ScriptServices() override;
    ScriptServices(const ScriptServices&) = delete;
    ScriptServices& operator=(const ScriptServices&) = delete;

    int showMessageBox(const CString& text, const CString& caption, UINT style) override;
    HWND getMainWindow() override;
};
