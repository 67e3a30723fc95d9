/*
 * Builds the translated wording of the installer's windows and picks the message box that shows
 * it. The title is the program's name put into a translated template, and both the name and the
 * template depend on the run, so callers pass the controller instead of a finished text.
 */
#include "source/kx/installer/WizardTexts.h"

#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkUiUtils/MessageBoxes.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

CString translateAndFormat(const char* pattern, const CString& first)
{
    // The template is translated before it is filled, so the lookup always sees the constant
    // pattern and never a program name or path.
    CString text;
    formatIndexedArgs(text, xlateTextA(pattern).GetString(), {first});
    return text;
}

CString translateAndFormat2(const char* pattern, const CString& first, const CString& second)
{
    CString text;
    formatIndexedArgs(text, xlateTextA(pattern).GetString(), {first, second});
    return text;
}

CString getTitle(const InstallerController& controller, bool shortName)
{
    CString name;
    if (shortName && controllerHooks().getScreenType() == 0)
        name = controller.getInstallData()->getProperties().getProgramShortName();
    // Covers both a title asked for without the short name and a project whose short name is
    // empty. With the name "Demo" a backup run gives "Demo Backup", any other run "Demo
    // Installer", each in its translated form.
    if (name.IsEmpty())
        name = getProgramName(controller);
    return translateAndFormat(controller.getOptions().createBackup ? "{1} Backup" : "{1} Installer", name);
}

CString getProgramName(const InstallerController& controller)
{
    return controller.getProgramName();
}

int showMessageBox(HWND owner, const CString& text, const CString& caption, UINT style)
{
    if (!owner)
        return toolkitMessageBoxNoParent(text, caption, style);
    return toolkitMessageBox(owner, text, caption, style, MessageBoxOptions {});
}
