/*
 * Announces a newer version and takes the choice between fetching it and keeping the current one.
 * The choice is held in the logic and not in the page: the two radio handlers write it,
 * refreshPage shows it and onNext acts on it. When the logic does not allow a download, the page
 * is an announcement only and both choices are hidden.
 */
#include "source/kx/installer/pages/CPageNewVersion.h"

#include "platform/ui/mfc/DataExchange.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/TextViewerDlgs.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"
#include "zellibs/zelutils/text/Xlate.h"

DialogTemplateIds newVersionPageTemplates()
{
    return makeDialogTemplateIds(2147, 2148, 2149, 2146);
}

BEGIN_MESSAGE_MAP(CPageNewVersion, CWizardPage)
ON_BN_CLICKED(kNewVersionNotesId, onReleaseNotes)
ON_BN_CLICKED(kNewVersionDownloadId, onDownload)
ON_BN_CLICKED(kNewVersionKeepId, onKeep)
END_MESSAGE_MAP()

CPageNewVersion::CPageNewVersion(PageNewVersionLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, newVersionPageTemplates(), wizard)
{
}

void CPageNewVersion::DoDataExchange(CDataExchange* exchange)
{
    CWizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kNewVersionTextId, announcement_);
    DDX_Control(exchange, kNewVersionNotesId, notesButton_);
    DDX_Control(exchange, kNewVersionDownloadId, downloadButton_);
    DDX_Control(exchange, kNewVersionKeepId, keepButton_);
}

PageNewVersionLogic* CPageNewVersion::logic() const
{
    // Gives null once the logic is no longer this page's, so each caller tests the result before
    // use.
    return isLogicCurrent() ? static_cast<PageNewVersionLogic*>(getLogic()) : nullptr;
}

CString CPageNewVersion::getPageTitle()
{
    return xlateText(u"New version available");
}

void CPageNewVersion::refreshPage()
{
    if (PageNewVersionLogic* page = logic()) {
        CString version;
        page->getNewVersionText(version);
        // Without a wizard the announcement is still made, with an empty program name.
        const CString program = getWizard() ? getWizard()->getProgramName() : CString();
        const bool download = page->canDownload();
        // {1} takes the program and {2} the version: "Prog" and "2.0" without a download give "A
        // more recent version of Prog (version 2.0) has been released."
        announcement_.SetWindowText(
            download ? translateAndFormat2("A more recent version of {1} (version {2}) is currently available for "
                                           "download.\nPlease make sure you have an active subscription before "
                                           "continue.",
                                           program, version)
                     : translateAndFormat2("A more recent version of {1} (version {2}) has been released.", program,
                                           version));
        notesButton_.SetWindowText(xlateText(u"Show release notes"));
        notesButton_.ShowWindow(page->hasReleaseNotes() ? SW_SHOW : SW_HIDE);
        downloadButton_.SetWindowText(xlateText(u"Download and install the new version"));
        keepButton_.SetWindowText(xlateText(u"Keep the current version"));
        // Both buttons are set from the one stored choice, so at most one is checked; a choice
        // that is neither value leaves both clear.
        downloadButton_.setCheck(page->getChoice() == PageNewVersionLogic::kDownload ? 1 : 0, 0);
        keepButton_.setCheck(page->getChoice() == PageNewVersionLogic::kKeepCurrent ? 1 : 0, 0);
        downloadButton_.ShowWindow(download ? SW_SHOW : SW_HIDE);
        keepButton_.ShowWindow(download ? SW_SHOW : SW_HIDE);
    }
    CWizardPage::refreshPage();
}

bool CPageNewVersion::onNext()
{
    PageNewVersionLogic* page = logic();
    if (!page)
        return false;
    if (page->getChoice() == PageNewVersionLogic::kKeepCurrent)
        return true;
    // Any other choice goes on only if the new installer has been saved; a failed save, or no
    // wizard, keeps the user on this page.
    return getWizard() && getWizard()->saveNewInstaller();
}

void CPageNewVersion::showReleaseNotes(const CString& notes)
{
    // The dialog gets a pointer to the caller's text. DoModal returns only after the dialog is
    // closed, so the text, even a temporary from onReleaseNotes, lives long enough.
    CReleaseNotesDlg dialog(&notes, this);
    dialog.DoModal();
}

void CPageNewVersion::onReleaseNotes()
{
    if (PageNewVersionLogic* page = logic())
        showReleaseNotes(page->getReleaseNotes());
}

void CPageNewVersion::onDownload()
{
    // Only records the choice; the saving starts in onNext.
    if (PageNewVersionLogic* page = logic())
        page->setChoice(PageNewVersionLogic::kDownload);
}

void CPageNewVersion::onKeep()
{
    if (PageNewVersionLogic* page = logic())
        page->setChoice(PageNewVersionLogic::kKeepCurrent);
}
