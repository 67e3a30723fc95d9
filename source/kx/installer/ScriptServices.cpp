/*
 * Connects installer scripts to the application: the constructor registers this object, the
 * destructor clears the registration, and in between scripts get message boxes without an owner
 * and the main window's handle.
 */
#include "source/kx/installer/ScriptServices.h"

#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/mfc/CWnd.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"

ScriptServices::ScriptServices()
{
    setScriptApplication(this);
}

ScriptServices::~ScriptServices()
{
    setScriptApplication(nullptr);
}

int ScriptServices::showMessageBox(const CString& text, const CString& caption, UINT style)
{
    return toolkitMessageBoxNoParent(text, caption, style);
}

HWND ScriptServices::getMainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}
