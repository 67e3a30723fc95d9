#include "source/kx/installer/AboutDlg.h"

namespace {
const DialogTemplateIds kAboutTemplates = makeDialogTemplateIds(159, 160, 161, 158);
}

CAboutDlg::CAboutDlg(std::uint16_t languageId, const CString& caption, const CString& programName,
                     const CString& versionText, const VersionNumber& revision, const CString& revisionDate,
                     const CString& copyright, CWnd* owner)
    : CDlgBase(kAboutTemplates, owner),
      languageId_(languageId),
      caption_(caption),
      programName_(programName),
      versionText_(versionText),
      revision_(revision),
      revisionDate_(revisionDate),
      copyright_(copyright)
{
}

BOOL CAboutDlg::OnInitDialog()
{
    return CDlgBase::OnInitDialog();
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDlgBase::WindowProc(message, wParam, lParam);
}

void CAboutDlg::toggleToolkitLines() { }

CString formatVersionLine(const CString&, const CString&) { return {}; }
CString formatDateForLanguage(std::uint16_t, const CString&) { return {}; }
void showAboutBox() { }
