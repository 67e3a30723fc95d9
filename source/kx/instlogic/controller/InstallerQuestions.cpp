/*
 * Builds the installer's fixed messages and passes them to the virtual showMessage, so a derived
 * class decides how they appear while the wording stays here. Without an override, they end in the
 * trace log and nobody is asked anything. Texts with variable parts go through translateAndFormat3
 * first, the others straight through xlateTextA. Program name and caption come from the controller
 * when one is set, otherwise from built-in fallbacks. None of the messages returns a result, so
 * stopping after an error is up to the caller.
 */
#include "source/kx/instlogic/controller/InstallerQuestions.h"

#include "source/kx/core/hal/HalStorage.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

// Translation comes before filling: a filled text differs from call to call and could not be
// matched to a translated template. Numbered placeholders let a translation reorder the values.
// Callers with fewer than three values pass empty strings for the rest.
CString translateAndFormat3(const char* pattern, const CString& a, const CString& b, const CString& c)
{
    CString text;
    formatIndexedArgs(text, xlateTextA(pattern).GetString(), {a, b, c});
    return text;
}

// The default for classes that show no dialog. It does not wait for the user, and the caption flag
// is ignored because a log line has no caption.
void InstallerQuestions::showMessage(const CString& text, int kind, bool)
{
    if (kind == kError)
        traceLogFramed(text);
    else
        traceLog(text);
}

CString InstallerQuestions::getCaption(bool shortName) const
{
    // The controller is not owned, so it must outlive its use here or be reset to null first.
    if (owner_ != nullptr)
        return owner_->getCaption(shortName);
    // shortName has no effect here, as there is only one fallback name.
    return translateAndFormat3("{1} Installer", u"TARVEN", CString(), CString());
}

CString InstallerQuestions::getProgramNameText() const
{
    return owner_ != nullptr ? owner_->getProgramName() : xlateTextA("Program");
}

// The text is shown as given, so the caller must translate it beforehand.
void InstallerQuestions::showError(const CString& text)
{
    showMessage(text, kError, true);
}

// Sent as information, not as an error: the user has something to do first, and nothing has
// failed.
void InstallerQuestions::showMustUninstallProgram()
{
    showMessage(xlateTextA("You must uninstall the program before continuing."), kInformation, true);
}

void InstallerQuestions::showUpdateServerFailed()
{
    showMessage(
            xlateTextA("Failed estabilishing a connection to the update server.\nThe installation cannot continue."),
            kError, true);
}

void InstallerQuestions::showBackupInvalid()
{
    showMessage(xlateTextA("The selected full backup is not valid."), kError, true);
}

void InstallerQuestions::showBackupMissingConfiguration()
{
    showMessage(xlateTextA("The selected full backup doesn't contain required configuration files.\nPlease regenerate "
                           "the backup."),
                kError, true);
}

void InstallerQuestions::showBackupInvalidConfiguration()
{
    showMessage(xlateTextA("The selected full backup contains invalid configuration files.\nPlease regenerate the "
                           "backup."),
                kError, true);
}

void InstallerQuestions::showBackupIncompatible()
{
    showMessage(xlateTextA("The selected full backup is not compatible with this installer version.\nPlease "
                           "regenerate the backup."),
                kError, true);
}

void InstallerQuestions::showBackupForFutureVersion()
{
    showMessage(xlateTextA("The selected full backup is made for a future program version. It cannot be used for "
                           "this program version."),
                kError, true);
}

void InstallerQuestions::showPostInstallFailed()
{
    showMessage(xlateTextA("Error executing post installation routines."), kError, true);
}

void InstallerQuestions::showCustomActionError(const CString& action, int code, const CString& errorText)
{
    // The placeholders take only text, so the code is converted first: code 5 with the text
    // "Access denied" ends the message with "Error (5): Access denied".
    showMessage(translateAndFormat3("An error occurred while executing {1}.\n\nError ({2}): {3}", action,
                                    intToString(code), errorText),
                kError, true);
}

void InstallerQuestions::showUninstallFailed(const CString& item)
{
    showMessage(translateAndFormat3("An error occurred while uninstalling {1}.\nThe installation cannot continue.",
                                    item, CString(), CString()),
                kError, true);
}

void InstallerQuestions::showMustUninstall(const CString& item)
{
    showMessage(translateAndFormat3("You must uninstall {1} before continuing.", item, CString(), CString()),
                kInformation, true);
}

void InstallerQuestions::showInstallFailed(const CString& name, const CString& errorText)
{
    // errorText is inserted unchanged, so it should already be readable to the user.
    showMessage(
            translateAndFormat3("An error occurred while installing {1}.\nThe installation cannot continue\n\n\nThe "
                                "error reported was {2}",
                                name, errorText, CString()),
            kError, true);
}

void InstallerQuestions::showNoWriteRights()
{
    showMessage(translateAndFormat3("An error occurred while installing {1}.\nYou have no write rights to complete the "
                                    "installation. Try to install the program as an administrator.",
                                    getProgramNameText(), CString(), CString()),
                kError, true);
}

void InstallerQuestions::showRegistrationError(const CString& name, bool registering)
{
    if (!registering) {
        // The finished text is passed as an argument to "%s", so a percent sign in the name is not
        // read as a format directive.
        LogPrintf(u"%s", translateAndFormat3("An error occured while unregistering {1}.", name, CString(), CString())
                                 .GetString());
        // Returns before showMessage, so no override gets to show a dialog for a failed
        // unregistration.
        return;
    }
    showMessage(translateAndFormat3("An error occured while registering {1}.\n\nThe program may not work properly "
                                    "without registering it.",
                                    name, CString(), CString()),
                kWarning, true);
}

// bytes is the shortfall, not the total size needed, because the message asks for that much
// additional space.
void InstallerQuestions::showNotEnoughSpace(std::uint64_t bytes, const CString& storageName)
{
    // Two translated pieces, so that a translation table holds them apart.
    CString text = translateAndFormat3("Cannot install {1}. There is not enough free disk space.\n\n",
                                       getProgramNameText(), CString(), CString());
    // Appended after the blank line that ends the first piece. Its {1} is the size and {2} the
    // storage, numbered independently of the {1} above.
    text += translateAndFormat3("Please free at least an additional {1} of disk space on {2} to continue.",
                                formatByteSize(bytes, 1, true), storageName, CString());
    showMessage(text, kError, true);
}
