/*
 * Shows the modal About box for the project that is currently loaded. showAboutBox gathers the
 * texts from the controller and its project, the constructor copies them, and OnInitDialog puts
 * them into the controls. The program's lines and the toolkit's lines go through the same two
 * formatting functions. WindowProc watches for clicks on the small picture and switches the
 * toolkit lines on or off.
 */
#include "source/kx/installer/AboutDlg.h"

#include <array>
#include <memory>

#include "platform/os/system/LocaleApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/WizardTexts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

const DialogTemplateIds kAboutTemplates = makeDialogTemplateIds(1159, 1160, 1161, 1158);

// The installer's own version line and build date, behind the small picture.
constexpr const char* kToolkitVersion = "5.2 alpha";
constexpr const char16_t* kToolkitBuild = u"166337";
constexpr const char16_t* kToolkitDate = u"2018-09-18";

constexpr int kDateCapacity = 128;

}  // namespace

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
    setTitleOkButton();
    clearTitleCommand();
}

BOOL CAboutDlg::OnInitDialog()
{
    CDlgBase::OnInitDialog();
    clearTitleMenuItems(0);
    SetWindowText(caption_.GetString());
    setItemText(kAboutProgramName, programName_.GetString());
    setItemText(kAboutVersion, formatVersionLine(versionText_, versionToString(revision_)).GetString());
    setItemText(kAboutRevisionDate, formatDateForLanguage(languageId_, revisionDate_).GetString());
    setItemText(kAboutToolkitVersion, formatVersionLine(CString(kToolkitVersion), kToolkitBuild).GetString());
    setItemText(kAboutToolkitDate, formatDateForLanguage(languageId_, kToolkitDate).GetString());
    setItemText(kAboutCopyright, copyright_.GetString());
    ProductResources* product = getProductResources();
    HBITMAP logo = product ? product->getProductLogoBitmap(0) : nullptr;
    CWnd* picture = getControl(kAboutLogo);
    // The bitmap is either handed to the control or deleted here, so it does not leak when the
    // control is missing.
    if (logo && picture)
        picture->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));  // the picture owns it
    else if (logo)
        DeleteObject(logo);
    return TRUE;
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN) {
        HWND picture = ::GetDlgItem(m_hWnd, kAboutToolkitPicture);
        RECT area {};
        if (picture && ::GetWindowRect(picture, &area)) {
            // The casts to short keep the sign of the coordinates: a low word of 0xFFFF is -1, not
            // 65535. The point is then converted because GetWindowRect gives screen coordinates.
            POINT point {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ClientToScreen(m_hWnd, &point);
            if (::PtInRect(&area, point))
                toggleToolkitLines();
        }
    }
    // The click is passed on even after it toggled the lines, so the base class still handles it.
    return CDlgBase::WindowProc(message, wParam, lParam);
}

void CAboutDlg::toggleToolkitLines()
{
    HWND version = ::GetDlgItem(m_hWnd, kAboutToolkitVersion);
    // The version line alone decides for both controls, which keeps them in step. A missing
    // version control counts as hidden.
    const int show = version && ::IsWindowVisible(version) ? SW_HIDE : SW_SHOW;
    showItem(kAboutToolkitVersion, show);
    showItem(kAboutToolkitDate, show);
}

// With "2.1" and "7" the untranslated result is "Version 2.1 (build 7)"; with an empty revision it
// stops after "2.1".
CString formatVersionLine(const CString& versionText, const CString& revisionText)
{
    CString line = translateAndFormat("Version {1}", versionText);
    if (!revisionText.IsEmpty())
        line += translateAndFormat(" (build {1})", revisionText);
    return line;
}

CString formatDateForLanguage(std::uint16_t languageId, const CString& text)
{
    if (languageId == 0)
        return text;
    SYSTEMTIME date {};
    if (!parseDate(text, date))
        return {};
    std::array<WCHAR, kDateCapacity> buffer {};
    // The language id serves as the locale id. The format string has to be null when DATE_LONGDATE
    // is given. The capacity includes the closing NUL, and a longer date makes the call return 0,
    // which ends in empty text.
    if (GetDateFormatW(languageId, DATE_LONGDATE, &date, nullptr, buffer.data(), kDateCapacity) <= 0)
        return {};
    return CString(buffer.data());
}

void showAboutBox()
{
    InstallerController* controller = getCurrentController();
    // Both are tested because the project's properties are dereferenced further down.
    if (!controller || !controller->getInstallData()) {
        LogPrintf(u"About box without a loaded project");
        return;
    }
    CWnd* mainWindow = AfxGetMainWnd();
    // The cast also gives null when there is no main window, so the title then comes from the
    // controller.
    const auto* wizard = dynamic_cast<const CInstallerWizard*>(mainWindow);
    const CString title = wizard ? wizard->getTitle(false) : getTitle(*controller, false);
    const auto& properties = controller->getInstallData()->getProperties();
    CString copyright = properties.getCopyright();
    // A project without its own text falls back to the one from getVersionInfo, whose other three
    // results are not asked for.
    if (copyright.IsEmpty())
        getVersionInfo(nullptr, nullptr, nullptr, &copyright);
    auto box = std::make_unique<CAboutDlg>(controller->getLanguageId(), translateAndFormat("About {1}", title),
                                           getProgramName(*controller), properties.getProgramVersionText(),
                                           properties.getRevisionNumber(), properties.getRevisionDate(), copyright,
                                           mainWindow);
    // DoModal returns only once the box is closed, so the object outlives its window.
    box->DoModal();
}
