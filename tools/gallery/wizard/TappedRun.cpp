// The driver answers from a thread timer of the application's thread: the timer fires whenever the
// thread is idle, inside whichever modal loop runs then (the wizard's or a box's), so each tick
// looks at what is on top and, once it is ready, taps it. A page that shows nothing to tap for
// long (or a run that never ends) is given up with its reason, so that no caller hangs.
#include "tools/gallery/wizard/TappedRun.h"

#include <map>
#include <set>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageNewVersion.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/installer/pages/CPagePrerequisites.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/DialogStack.h"

namespace tapped {

namespace {

// How often the driver looks, and how long a page or box may show nothing to tap.
constexpr UINT kTickMs = 5;
constexpr DWORD kStallMs = 60000;

std::string narrow(const CString& text)
{
    std::string bytes;
    platform::utf16ToUtf8(text.str(), bytes);
    return bytes;
}

std::string windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    return narrow(CString(text.c_str()));
}

std::string pageName(int pageId)
{
    static const std::map<int, const char*> names = {
            {PAGE_PREREQUISITES, "prerequisites"}, {PAGE_NEW_VERSION, "newversion"},
            {PAGE_WELCOME, "welcome"},             {PAGE_LICENSE, "licence"},
            {PAGE_DEVICE_DESTINATION, "destination"}, {PAGE_FEATURE_SELECTION, "features"},
            {PAGE_INSTALLATION, "installation"},   {PAGE_END, "end"},
    };
    if (isCustomPageId(pageId))
        return "custom" + std::to_string(pageId - PAGE_CUSTOM_FIRST + 1);
    const auto found = names.find(pageId);
    return found != names.end() ? found->second : "page" + std::to_string(pageId);
}

bool isReady(HWND item)
{
    return item && IsWindowVisible(item) && IsWindowEnabled(item);
}

// The driver of one run; the thread timer reaches it through `current`.
class Driver {
public:
    explicit Driver(const TappedRun& run) : run_(run)
    {
        current = this;
        lastChange_ = GetTickCount();
        timer_ = SetTimer(nullptr, 0, kTickMs, tick);
    }
    ~Driver()
    {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    INT_PTR runWizard(CInstallerWizard& wizard)
    {
        wizard_ = &wizard;
        const INT_PTR result = wizard.DoModal();
        wizard_ = nullptr;
        return result;
    }
    TappedRunResult& result() { return result_; }

private:
    // A tap may open a box, whose modal loop runs inside the tap: the tick runs again in it and
    // answers the box (each tap notes what it did before it is sent), but taps nothing else until
    // the first tap has returned.
    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current)
            current->look();
    }

    void look()
    {
        HWND top = DialogStack::top();
        if (top && GetDlgItem(top, kBoxTextId)) {
            answerBox(top);
            return;
        }
        if (tapping_)
            return stallCheck(top);
        if (!wizard_ || !wizard_->m_hWnd || top != wizard_->m_hWnd)
            return stallCheck(top);
        CWizardPage* page = wizard_->getPageDialog();
        if (!page || !page->m_hWnd || !IsWindowVisible(page->m_hWnd))
            return stallCheck(top);
        const int pageId = wizard_->getController().getPageSequence().getCurrentPageId();
        if (page->m_hWnd != pageWindow_ || pageId != pageId_) {
            pageWindow_ = page->m_hWnd;
            pageId_ = pageId;
            shown_ = false;
            languageChosen_ = false;
            languageNoted_ = false;
            tapped_.clear();
            lastChange_ = GetTickCount();
            result_.steps.push_back("page " + pageName(pageId));
        }
        if (!answerPage(page->m_hWnd, pageId))
            stallCheck(top);
    }

    // One tap on the page when it is ready for it; false while it is not.
    bool answerPage(HWND page, int pageId)
    {
        HWND next = GetDlgItem(page, kPageNextId);
        switch (pageId) {
        case PAGE_INSTALLATION:
            // The page moves on by itself at the end of the run.
            show(pageName(pageId));
            if (run_.closeWhen && !tapped_.count(IDCANCEL) && run_.closeWhen()) {
                tapped_.insert(IDCANCEL);
                result_.steps.push_back("page " + pageName(pageId) + ": close");
                lastChange_ = GetTickCount();
                send(wizard_->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
                return true;
            }
            return false;
        case PAGE_PREREQUISITES:
            if (!isReady(next))
                return false;
            if (!languageNoted_) {
                languageNoted_ = true;
                result_.steps.push_back("language shown " + windowText(GetDlgItem(page, kPrereqLanguageComboId)));
            }
            if (run_.language != 0 && !languageChosen_)
                return chooseLanguage(page);
            break;
        case PAGE_NEW_VERSION: {
            HWND keep = GetDlgItem(page, kNewVersionKeepId);
            if (!isReady(keep))
                return false;
            if (SendMessageW(keep, BM_GETCHECK, 0, 0) != BST_CHECKED)
                return tapItem(page, pageId, kNewVersionKeepId, "keep the current version");
            break;
        }
        case PAGE_LICENSE: {
            HWND accept = GetDlgItem(page, kLicenseAcceptId);
            if (!isReady(accept))
                return false;
            if (SendMessageW(accept, BM_GETCHECK, 0, 0) != BST_CHECKED)
                return tapItem(page, pageId, kLicenseAcceptId, "accept");
            break;
        }
        default:
            break;
        }
        if (!isReady(next))
            return false;
        return tapItem(page, pageId, kPageNextId, pageId == PAGE_END ? "finish" : "next");
    }

    // Picks the run's language in the page's list as a tap on its entry would.
    bool chooseLanguage(HWND page)
    {
        HWND list = GetDlgItem(page, kPrereqLanguageComboId);
        if (!isReady(list)) {
            languageChosen_ = true;  // a product of one language shows no list
            result_.steps.push_back("no language list");
            return true;
        }
        const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int item = 0; item < count; ++item) {
            if (static_cast<std::uint16_t>(SendMessageW(list, CB_GETITEMDATA, item, 0)) != run_.language)
                continue;
            pace();
            languageChosen_ = true;
            lastChange_ = GetTickCount();
            result_.steps.push_back("language " + std::to_string(run_.language));
            SendMessageW(list, CB_SETCURSEL, item, 0);
            send(page, WM_COMMAND, MAKEWPARAM(kPrereqLanguageComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            return true;
        }
        languageChosen_ = true;  // the language shown stays
        result_.steps.push_back("no language " + std::to_string(run_.language) + " in the list");
        return true;
    }

    // Each control is tapped once a visit: a page that stays after its Next refused to go on, and
    // tapping again would only repeat that.
    bool tapItem(HWND page, int pageId, UINT id, const char* what)
    {
        if (!tapped_.insert(id).second)
            return false;
        show(pageName(pageId));
        pace();
        result_.steps.push_back("page " + pageName(pageId) + ": " + what);
        lastChange_ = GetTickCount();
        send(GetDlgItem(page, id), BM_CLICK, 0, 0);
        return true;
    }

    // A box is answered with its first button (Yes or OK), the text kept in the steps, once the
    // run lets it be answered.
    void answerBox(HWND box)
    {
        if (run_.answerWhen && !run_.answerWhen(windowText(GetDlgItem(box, kBoxTextId)))) {
            stallCheck(box);
            return;
        }
        for (UINT id = kBoxFirstButtonId; id <= kBoxFirstButtonId + 4; ++id) {
            HWND button = GetDlgItem(box, id);
            if (!isReady(button))
                continue;
            show("box");
            pace();
            result_.steps.push_back("box: " + windowText(GetDlgItem(box, kBoxTextId)) + ": " + windowText(button));
            lastChange_ = GetTickCount();
            send(button, BM_CLICK, 0, 0);
            return;
        }
    }

    void send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const bool outer = !tapping_;
        tapping_ = true;
        SendMessageW(window, message, wParam, lParam);
        if (outer)
            tapping_ = false;
    }

    // The picture of what is on top, once per page or box.
    void show(const std::string& name)
    {
        if (shown_ && name != "box")
            return;
        shown_ = true;
        ++pictures_;
        if (run_.onShown)
            run_.onShown((pictures_ < 10 ? "0" : "") + std::to_string(pictures_) + "_" + name);
    }

    void pace() const
    {
        if (run_.paceMs)
            Sleep(run_.paceMs);
    }

    void stallCheck(HWND top)
    {
        if (GetTickCount() - lastChange_ < kStallMs)
            return;
        result_.failure = "nothing to tap for " + std::to_string(kStallMs / 1000) + " s on " +
                          (pageId_ ? "page " + pageName(pageId_) : std::string("the start")) + " (top window \"" +
                          (top ? windowText(top) : std::string()) + "\")";
        lastChange_ = GetTickCount();
        if (wizard_ && wizard_->m_hWnd)
            wizard_->endWizard(IDCANCEL);
        else
            PostQuitMessage(0);
    }

    static inline Driver* current = nullptr;
    const TappedRun& run_;
    TappedRunResult result_;
    CInstallerWizard* wizard_ = nullptr;
    HWND pageWindow_ = nullptr;
    int pageId_ = 0;
    bool shown_ = false;
    bool languageChosen_ = false;
    bool languageNoted_ = false;  // the language the page's list shows is in the steps
    bool tapping_ = false;
    std::set<UINT> tapped_;  // the controls tapped on this visit of the page
    int pictures_ = 0;
    DWORD lastChange_ = 0;
    UINT_PTR timer_ = 0;
};

}  // namespace

namespace {

// What a run of each kind says on the command line and in the language list.
struct RunTable {
    RunKind kind;
    const char* words;  // before the update location's and the installer's
    std::uint16_t language;
};
constexpr RunTable kRunTables[] = {
        {RunKind::Install, "", 1030},
        {RunKind::Update, "update_mode features", 0},
        {RunKind::Uninstall, "uninstall_mode", 0},
};

const RunTable& tableOf(RunKind kind)
{
    for (const RunTable& table : kRunTables) {
        if (table.kind == kind)
            return table;
    }
    return kRunTables[0];
}

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

}  // namespace

TappedRun tappedRun(RunKind kind, const std::u16string& installer, const std::string& bulletinUrl)
{
    const RunTable& table = tableOf(kind);
    std::string words = table.words;
    if (!bulletinUrl.empty())
        words += " override_live_update_url " + bulletinUrl;
    TappedRun run;
    run.kind = kind;
    run.language = table.language;
    for (const std::string& word : splitWords(words))
        run.commandLine += std::u16string(word.begin(), word.end()) + u" ";
    run.commandLine += u"use_full_installer " + installer;
    return run;
}

std::vector<std::string> silentWords(RunKind kind, const std::string& bulletinUrl)
{
    std::vector<std::string> words = splitWords(tableOf(kind).words);
    if (!bulletinUrl.empty()) {
        words.push_back("override_live_update_url");
        words.push_back(bulletinUrl);
    }
    words.push_back("silent_mode");
    return words;
}

// The end of an application's main window posts the quit of the program; a later run in the same
// process must not take it for its own.
void dropQuit()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TappedRunResult runTapped(const TappedRun& run)
{
    dropQuit();
    // The welcome page keeps the band it wrote for the rest of its process, where an installer
    // runs once; a run here writes its own, the one before it gone with its work folder.
    CPageWelcome::forgetBanners();
    const bool boxesShown = platform::ui::messageBoxesShown();
    platform::ui::setMessageBoxesShown(true);
    Driver driver(run);
    int wizards = 0;
    CInstallerApp::setWizardModalRun([&](CInstallerWizard& wizard) {
        ++wizards;
        return driver.runWizard(wizard);
    });
    int code = 0;
    {
        CInstallerApp application;
        code = platform::ui::runApplication(run.commandLine);
    }
    CInstallerApp::setWizardModalRun(nullptr);
    dropQuit();
    platform::ui::setMessageBoxesShown(boxesShown);
    TappedRunResult result = std::move(driver.result());
    result.code = code;
    if (wizards == 0 && result.failure.empty())
        result.failure = "the run made no wizard";
    return result;
}

}  // namespace tapped
