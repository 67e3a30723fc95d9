// The new-version page: which newer version of the program the update bulletin offers, its
// release notes, and, when it may be downloaded, the choice between downloading and installing it
// and keeping the current version.
#pragma once

#include "source/kx/installer/CWizardPage.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"

class PageNewVersionLogic;

constexpr UINT kNewVersionTextId = 1085;
constexpr UINT kNewVersionNotesId = 1086;
constexpr UINT kNewVersionDownloadId = 1084;
constexpr UINT kNewVersionKeepId = 1083;

DialogTemplateIds newVersionPageTemplates();

class CPageNewVersion : public CWizardPage {
public:
    CPageNewVersion(PageNewVersionLogic* logic, CInstallerWizard* wizard);

    void refreshPage() override;
    CString getPageTitle() override;
    bool onNext() override;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    // Shows the release notes modally; tests look at the text instead.
    virtual void showReleaseNotes(const CString& notes);

private:
    PageNewVersionLogic* logic() const;
    void onReleaseNotes();
    void onDownload();
    void onKeep();

    CStatic announcement_;
    CZelButton notesButton_;
    CZelCheckRadioButton downloadButton_;
    CZelCheckRadioButton keepButton_;

    DECLARE_MESSAGE_MAP()
};
