// The About box: the program, its version and revision date, the Copyright text and, behind a
// tap on the small picture, the installer's own version line and build date.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source_vk/vkUiUtils/CDlgBase.h"

// Controls of the About box.
constexpr UINT kAboutLogo = 1099;
constexpr UINT kAboutProgramName = 1100;
constexpr UINT kAboutVersion = 1101;
constexpr UINT kAboutRevisionDate = 1102;
constexpr UINT kAboutCopyright = 1103;
constexpr UINT kAboutPoweredBy = 1104;
constexpr UINT kAboutToolkitPicture = 1105;
constexpr UINT kAboutToolkitVersion = 1106;
constexpr UINT kAboutToolkitDate = 1107;

class CAboutDlg : public CDlgBase {
public:
    CAboutDlg(std::uint16_t languageId, const CString& caption, const CString& programName, const CString& versionText,
              const VersionNumber& revision, const CString& revisionDate, const CString& copyright, CWnd* owner);

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Shows the toolkit's version line and date when hidden, hides them when shown.
    void toggleToolkitLines();

    std::uint16_t languageId_;
    CString caption_;
    CString programName_;
    CString versionText_;
    VersionNumber revision_;
    CString revisionDate_;
    CString copyright_;
};

// "Version <text>", followed by " (build <revision>)" when the revision text is not empty.
CString formatVersionLine(const CString& versionText, const CString& revisionText);
// Language 0: the text as it is. Otherwise the year-month-day text in the language's long date
// form; empty when it does not parse or cannot be formatted.
CString formatDateForLanguage(std::uint16_t languageId, const CString& text);
// The About box of the running installer, over the main window, from the current controller.
void showAboutBox();
