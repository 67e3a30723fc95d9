// What the prerequisites page shows of its checks, on the main thread, and its language choice.
#include "source/kx/installer/pages/CPagePrerequisites.h"

#include "platform/ui/window/WindowApi.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Bulletin statuses.
constexpr std::int32_t kBulletinOnlyPlatformIndependent = 1;
constexpr std::int32_t kBulletinRejected = 2;

}  // namespace

// The device fields are shared with code outside the main thread, so they are copied under lock_
// and shown after it is released. No window call then runs with the mutex held. The row states
// have no such guard and are read directly.
void CPagePrerequisites::setRowTexts()
{
    int deviceCode = 0;
    CString message;
    DeviceCode device = DeviceCode::None;
    {
        std::lock_guard<std::mutex> guard(lock_);
        deviceCode = deviceCode_;
        message = deviceMessage_;
        device = device_;
    }
    integrityText_.SetWindowText(integrityRowText(integrityRow_));
    deviceText_.SetWindowText(deviceRowText(deviceCode, message, device));
    internetText_.SetWindowText(internetRowText(internetRow_));
    const CString update = updateRowText(updateRow_);
    // An empty text means there is nothing to say for this state, and the row keeps the text it
    // has.
    if (!update.IsEmpty())
        updateText_.SetWindowText(update);
}

// Puts the page back to its look before the checks: shared results first, under the lock, then the
// row states, then setRowTexts, which builds the texts from both. Calling it earlier would show
// the results of the previous run.
void CPagePrerequisites::showChecksRestarted()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        deviceCode_ = 0;
        deviceMessage_.Empty();
        device_ = DeviceCode::None;
        online_ = false;
        downloadTotal_ = 0;
        downloadAmount_ = 0;
        lastPercent_ = 0;
    }
    integrityRow_ = 0;
    internetRow_ = 0;
    updateRow_ = kUpdateScanning;
    setRowTexts();
    progress_.ShowWindow(SW_HIDE);
    for (CStatic* icon : {&integrityIcon_, &deviceIcon_, &internetIcon_, &updateIcon_})
        icon->ShowWindow(SW_HIDE);
    for (UINT& bitmap : iconBitmaps_)
        bitmap = 0;
    // integrityText_ is not in this list and stays enabled. The device and update texts are
    // enabled again by showDeviceResult and showInternetResult.
    for (CStatic* text : {&deviceText_, &internetText_, &updateText_})
        text->EnableWindow(FALSE);
    // The focus moves to Next because the button being hidden may hold it, and a hidden control
    // would swallow the keyboard.
    retryButton_.ShowWindow(SW_HIDE);
    nextButton_.SetFocus();
    // The language choice stays off until showChecksCompleted finds the page ready for the next
    // one.
    languageLabel_.EnableWindow(FALSE);
    languageCombo_.EnableWindow(FALSE);
}

// A control id without a control on the current template is passed over, so callers need not test
// for it.
void CPagePrerequisites::enableRowText(UINT textId)
{
    if (CWnd* text = getControl(textId, false))
        text->EnableWindow(TRUE);
}

// Takes code and device in one locked copy, so the two belong to the same result. The lock must be
// released before setRowTexts, which takes the same non-recursive mutex.
void CPagePrerequisites::showDeviceResult()
{
    int code = 0;
    DeviceCode device = DeviceCode::None;
    {
        std::lock_guard<std::mutex> guard(lock_);
        code = deviceCode_;
        device = device_;
    }
    deviceText_.EnableWindow(TRUE);
    // A passed check without a recognised device (code 1) keeps the failed icon.
    const bool passed = code == kDeviceOk && static_cast<int>(device) > 1;
    setRowIcon(kPrereqDeviceIconId, passed ? kPassedIcons : kFailedIcons);
    setRowTexts();
    redrawPageAndWizard();
}

// Being offline counts as a failure when the logic needs online data; otherwise, or without a
// logic, it is a warning. The row state becomes 1 for online and 2 for offline, and the update
// row, whose turn is next, is enabled.
void CPagePrerequisites::showInternetResult()
{
    bool online = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        online = online_;
    }
    if (online)
        setRowIcon(kPrereqInternetIconId, kPassedIcons);
    else
        setRowIcon(kPrereqInternetIconId, hasLogic() && logic()->needsOnlineData() ? kFailedIcons : kWarningIcons);
    internetRow_ = online ? 1 : 2;
    internetText_.SetWindowText(internetRowText(internetRow_));
    updateText_.EnableWindow(TRUE);
    redrawPageAndWizard();
}

// The retry button serves as Stop while a download runs. Its caption is for the user alone:
// onRetryOrStop decides what a click does from the state of the logic.
void CPagePrerequisites::showDownloadStarted()
{
    progress_.SetRange32(0, 100);
    progress_.SetPos(0);
    progress_.ShowWindow(SW_SHOW);
    retryButton_.SetWindowText(xlateText(u"Stop"));
    retryButton_.ShowWindow(SW_SHOW);
    retryButton_.SetFocus();
}

// The row is brought up to date before the logic is told, since onIntegrityChecked hands the run
// back to it. After a failure that call is not made, and just the buttons are updated.
void CPagePrerequisites::showIntegrityResult(bool passed)
{
    setRowIcon(kPrereqIntegrityIconId, passed ? kPassedIcons : kFailedIcons);
    integrityRow_ = passed ? 1 : 2;
    integrityText_.SetWindowText(integrityRowText(integrityRow_));
    redrawPageAndWizard();
    if (!hasLogic())
        return;
    if (passed)
        logic()->onIntegrityChecked();
    else
        updateButtons();
}

// Turns the code of the update check into a row state, then picks icon and text from that state.
// Without a logic the row stays as it was.
void CPagePrerequisites::showUpdateResult(int code)
{
    if (!hasLogic())
        return;
    PagePrerequisitesLogic& page = *logic();
    // Success is turned into code 2 when a new installer version was looked for but none can be
    // named, so the row ends as kUpdateNotFound instead of completed.
    if (code == 0) {
        CString version;
        if (page.isNewVersionUpdate() && !page.getNewInstallerVersion(version))
            code = 2;
    }
    bool known = true;
    switch (code) {
    case 0: {
        const std::shared_ptr<UpdateBulletin> bulletin =
            getWizard() ? getWizard()->getController().getUpdateBulletin() : nullptr;
        // No wizard or no bulletin gives status 0, which matches neither special status and so
        // counts as completed.
        const std::int32_t status = bulletin ? bulletin->getStatus() : 0;
        updateRow_ = status == kBulletinOnlyPlatformIndependent ? kUpdatePartial
                     : status == kBulletinRejected              ? kUpdateRejected
                                                                : kUpdateCompleted;
        break;
    }
    case 1:
        updateRow_ = kUpdateUnreachable;
        break;
    case 2:
        updateRow_ = kUpdateNotFound;
        break;
    case 3:
        updateRow_ = kUpdateCorrupted;
        break;
    case 5:
        updateRow_ = kUpdateCancelled;
        break;
    default:
        // A code without a text of its own keeps the row's text.
        known = false;
        break;
    }
    // Order matters: a partial or rejected bulletin is a warning even when online data is needed,
    // while the other unfinished states fail in that case. With code 4, updateRow_ is still the
    // earlier state, so the icon follows that one.
    if (updateRow_ == kUpdateCompleted)
        setRowIcon(kPrereqUpdateIconId, kPassedIcons);
    else if (updateRow_ == kUpdatePartial || updateRow_ == kUpdateRejected || !page.needsOnlineData())
        setRowIcon(kPrereqUpdateIconId, kWarningIcons);
    else
        setRowIcon(kPrereqUpdateIconId, kFailedIcons);
    if (known)
        updateText_.SetWindowText(updateRowText(updateRow_));
    updateText_.ShowWindow(SW_SHOW);
    progress_.ShowWindow(SW_HIDE);
    showRetryIfDownloadsEnded();
}

// Retry is offered once the logic reports the downloads as ended; otherwise the button is hidden
// and Next gets the focus.
void CPagePrerequisites::showRetryIfDownloadsEnded()
{
    if (hasLogic() && logic()->areDownloadsEnded()) {
        retryButton_.SetWindowText(xlateText(u"Retry"));
        retryButton_.ShowWindow(SW_SHOW);
        retryButton_.SetFocus();
    } else {
        retryButton_.ShowWindow(SW_HIDE);
        nextButton_.SetFocus();
    }
}

void CPagePrerequisites::showChecksCompleted()
{
    if (!hasLogic())
        return;
    PagePrerequisitesLogic& page = *logic();
    if (!page.isConfigModeOff()) {
        // Without the user: on when the logic allows it, else the wizard ends.
        if (page.canGoNext())
            onNextClicked();
        else
            endWizard();
        return;
    }
    showRetryIfDownloadsEnded();
    // One answer steers both label and list, so a language can be picked here only when the page
    // could be left. If not ready, the list's text is blanked instead of being filled.
    const bool ready = page.isReadyForNext();
    languageLabel_.EnableWindow(ready);
    languageCombo_.EnableWindow(ready);
    if (ready)
        fillLanguageList();
    else
        languageCombo_.SetWindowText(u"");
    updateButtons();
    redrawPageAndWizard();
}

void CPagePrerequisites::onRetryOrStop()
{
    if (!hasLogic())
        return;
    // With the checks completed a click means Retry, before that it means Stop. The button is
    // hidden before the restart so that it cannot be clicked twice.
    if (logic()->areChecksCompleted()) {
        retryButton_.ShowWindow(SW_HIDE);
        nextButton_.SetFocus();
        logic()->restartChecks(0);
    } else {
        logic()->stopDownloads(true);
    }
    updateButtons();
}

// --- Languages ---

void CPagePrerequisites::fillLanguageList()
{
    // The logic is used without a test, so callers must have checked hasLogic first.
    PagePrerequisitesLogic& page = *logic();
    languageCombo_.ResetContent();
    const std::uint16_t current = page.getCurrentOrDefaultLanguage();
    HDC dc = ::GetDC(languageCombo_.m_hWnd);
    // The dialog font is selected so that isLanguageShownByFont judges the native name by this
    // font. A name it can show is added, as in "German (Deutsch)"; otherwise the plain name stands
    // alone.
    HGDIOBJ previousFont = dc ? ::SelectObject(dc, getNormalDialogFont()) : nullptr;
    for (int index = 0; index < page.getLanguageCount(); ++index) {
        std::uint16_t lcid = 0;
        CString name;
        CString nativeName;
        if (!page.getLanguage(index, lcid, name, nativeName))
            continue;
        CString text = name;
        if (dc && page.isLanguageShownByFont(lcid, dc))
            text.Format(u"%s (%s)", name.GetString(), nativeName.GetString());
        // The index returned by AddString is used, not the loop's, because skipped languages make
        // the two differ. A negative one is an error and gets no data.
        const int item = languageCombo_.AddString(text);
        if (item >= 0)
            languageCombo_.SetItemData(item, lcid);
    }
    // The old font goes back in before the release, as a DC must not be given back with a foreign
    // object selected.
    if (dc) {
        ::SelectObject(dc, previousFont);
        ::ReleaseDC(languageCombo_.m_hWnd, dc);
    }
    selectLanguageItem(current);
    // ResetContent cleared the selection, so a negative index means the current language has no
    // item. The first text beginning with "English" is then selected, but the language applied
    // below is still the current one.
    if (languageCombo_.GetCurSel() < 0) {
        const int count = languageCombo_.GetCount();
        for (int item = 0; item < count; ++item) {
            CString text;
            languageCombo_.GetLBText(item, text);
            if (text.Find(u"English") == 0) {
                languageCombo_.SetCurSel(item);
                break;
            }
        }
    }
    // Item data 0 marks the entry that asks for a file. It is added after the search above, and
    // selectLanguageItem, which ignores 0, cannot select it.
    const int other = languageCombo_.AddString(xlateText(u"<Other...>"));
    if (other >= 0)
        languageCombo_.SetItemData(other, 0);
    applyLanguage(current);
}

// Without a match the selection is left alone, which fillLanguageList relies on to notice a
// language that is not listed.
void CPagePrerequisites::selectLanguageItem(std::uint16_t lcid)
{
    const int count = languageCombo_.GetCount();
    for (int item = 0; item < count; ++item)
        if (lcid != 0 && languageCombo_.GetItemData(item) == lcid) {
            languageCombo_.SetCurSel(item);
            return;
        }
}

void CPagePrerequisites::applyLanguage(std::uint16_t lcid)
{
    if (!hasLogic())
        return;
    // Without any language (a project without languages, none chosen yet) the run keeps its own.
    if (lcid != 0) {
        logic()->selectLanguage(lcid);
        logic()->loadCurrentLanguage();
    }
    // Texts already set on windows do not follow a newly loaded language, so captions, rows,
    // title, menu and window caption are set again, after the load.
    languageLabel_.SetWindowText(xlateText(u"Select Language"));
    retryButton_.SetWindowText(xlateText(u"Retry"));
    setRowTexts();
    updateTitle();
    updateButtons();
    if (CInstallerWizard* wizard = getWizard(); wizard && wizard->m_hWnd) {
        wizard->buildMenu();
        wizard->updateCaption();
    }
}

bool CPagePrerequisites::chooseLanguageFile(CString& path)
{
    CString extension = u".lng";
    if (auto main = getWizard() ? getWizard()->getController().getInstallData()->getMainLanguageTemplate() : nullptr) {
        // The main language template decides the extension, from its last dot on: "setup.en.loc"
        // gives ".loc". Without a template or a dot it stays ".lng".
        const CString pattern = main->getPattern();
        const int dot = pattern.ReverseFind(u'.');
        if (dot >= 0)
            extension = pattern.Mid(dot);
    }
    const CString filter = xlateText(u"Language files") + u" (*" + extension + u")|";
    OpenFileDlgBase dialog(true, this, nullptr, filter.GetString(), 0, nullptr, nullptr, nullptr, 0, nullptr,
                           static_cast<int>(OpenFileDlgBase::CHOOSE_FILE));
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.getPath();
    return !path.IsEmpty();
}

void CPagePrerequisites::onLanguageChanged()
{
    if (!hasLogic())
        return;
    const int item = languageCombo_.GetCurSel();
    if (item < 0)
        return;
    const auto lcid = static_cast<std::uint16_t>(languageCombo_.GetItemData(item));
    if (lcid == 0) {
        CString path;
        // The logic is tested again after the dialog, whose modal loop handles other messages
        // meanwhile. fillLanguageList applies the former language at its end, so the custom one
        // must be applied after it.
        if (chooseLanguageFile(path) && hasLogic()) {
            logic()->refreshLanguages(path);
            fillLanguageList();
            applyLanguage(kCustomLanguageId);
        }
        // Moves the selection off the file entry, also when the dialog was cancelled.
        if (hasLogic())
            selectLanguageItem(logic()->getCurrentLanguage());
        return;
    }
    if (lcid != logic()->getCurrentLanguage())
        applyLanguage(lcid);
}
