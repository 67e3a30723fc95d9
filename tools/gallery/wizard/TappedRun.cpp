// The driver answers from a thread timer of the application's thread: the timer fires whenever the
// thread is idle, inside whichever modal loop runs then (the wizard's or a box's), so each tick
// looks at what is on top and, once it is ready, taps it. A page that shows nothing to tap for
// long (or a run that never ends) is given up with its reason, so that no caller hangs.
#include "tools/gallery/wizard/TappedRun.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/pages/CPageDeviceDestination.h"
#include "source/kx/installer/pages/CPageFeatureSelection.h"
#include "source/kx/installer/pages/CPageLicense.h"
#include "source/kx/installer/pages/CPageNewVersion.h"
#include "source/kx/installer/pages/CPageWelcome.h"
#include "source/kx/installer/pages/CPagePrerequisites.h"
#include "source/kx/installer/pages/CPageWelcome.h"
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
// The feature page's taps are kept among the page's control ids from here on, one per feature.
constexpr UINT kFeatureTapFirstId = 0x10000;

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
            const UINT choice = run_.downloadNewVersion ? kNewVersionDownloadId : kNewVersionKeepId;
            HWND button = GetDlgItem(page, choice);
            if (!isReady(button))
                return false;
            if (SendMessageW(button, BM_GETCHECK, 0, 0) != BST_CHECKED)
                return tapItem(page, pageId, choice,
                               run_.downloadNewVersion ? "download the new version" : "keep the current version",
                               run_.downloadNewVersion);
            break;
        }
        case PAGE_WELCOME:
            if (run_.welcomeAction != 0 && !chooseWelcomeAction(page, pageId))
                return false;
            break;
        case PAGE_DEVICE_DESTINATION:
            // The page is seen with the space its scan found.
            if (!static_cast<CPageDeviceDestination*>(wizard_->getPageDialog())->isSpaceShown())
                return false;
            break;
        case PAGE_FEATURE_SELECTION:
            if (!tickFeatures(*static_cast<CPageFeatureSelection*>(wizard_->getPageDialog())))
                return false;
            break;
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

    // Taps the welcome page's option of the run's action until it is the chosen one; false while a
    // tap is awaited or when no option offers the action.
    bool chooseWelcomeAction(HWND page, int pageId)
    {
        auto* welcome = static_cast<CPageWelcome*>(wizard_->getPageDialog());
        if (welcome->getChosenAction() == run_.welcomeAction)
            return true;
        const UINT buttons[] = {kWelcomeFirstOptionId, kWelcomeSecondOptionId};
        for (size_t slot = 0; slot < 2; ++slot) {
            if (welcome->getSlot(slot).action != run_.welcomeAction)
                continue;
            if (isReady(GetDlgItem(page, buttons[slot])))
                tapItem(page, pageId, buttons[slot], ("action " + windowText(GetDlgItem(page, buttons[slot]))).c_str(),
                        true);
            return false;
        }
        result_.failure = "the welcome page offers no action " + std::to_string(run_.welcomeAction);
        wizard_->endWizard(IDCANCEL);
        return false;
    }

    // Taps the check box of each feature the run adds, as the pen would, until the tree shows them
    // all ticked; false until then.
    bool tickFeatures(CPageFeatureSelection& page)
    {
        CTreeCtrl& tree = page.tree();
        bool allTicked = true;
        for (size_t index = 0; index < run_.addedFeatures.size(); ++index) {
            const std::u16string& name = run_.addedFeatures[index];
            HTREEITEM item = findItem(tree, tree.GetRootItem(), name);
            if (!item) {
                result_.failure = "no feature \"" + narrow(CString(name.c_str())) + "\" on the feature page";
                wizard_->endWizard(IDCANCEL);
                return false;
            }
            if (isTicked(tree, item))
                continue;
            allTicked = false;
            // One tap a visit: a box that comes up may refuse the change.
            if (!tapped_.insert(kFeatureTapFirstId + static_cast<UINT>(index)).second)
                continue;
            POINT point {};
            if (!stateIconPoint(tree, item, point)) {
                result_.failure = "the check box of \"" + narrow(CString(name.c_str())) + "\" cannot be tapped";
                wizard_->endWizard(IDCANCEL);
                return false;
            }
            pace();
            result_.steps.push_back("page features: tick " + narrow(CString(name.c_str())));
            lastChange_ = GetTickCount();
            platform::ui::tap(point);
            return false;
        }
        return allTicked;
    }

    // The feature tree's state images: 1 checked, 2 unchecked, 3 partly checked.
    static bool isTicked(const CTreeCtrl& tree, HTREEITEM item)
    {
        return (tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 1;
    }

    static HTREEITEM findItem(const CTreeCtrl& tree, HTREEITEM first, const std::u16string& text)
    {
        for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
            if (tree.GetItemText(item) == CString(text.c_str()))
                return item;
            if (HTREEITEM found = findItem(tree, tree.GetChildItem(item), text))
                return found;
        }
        return nullptr;
    }

    // The screen point of the item's check box: the item is scrolled into view and its row is
    // searched, left of its text, for the point the tree takes for the box.
    static bool stateIconPoint(CTreeCtrl& tree, HTREEITEM item, POINT& point)
    {
        tree.EnsureVisible(item);
        RECT label {};
        if (!tree.GetItemRect(item, &label, TRUE))
            return false;
        const int y = (label.top + label.bottom) / 2;
        for (int x = label.left - 1; x >= 0; --x) {
            UINT flags = 0;
            if (tree.HitTest(POINT {x, y}, &flags) == item && (flags & TVHT_ONITEMSTATEICON)) {
                // The middle of the box: its right edge is here, its width to be found leftwards.
                int left = x;
                while (left > 0 && tree.HitTest(POINT {left - 1, y}, &flags) == item && (flags & TVHT_ONITEMSTATEICON))
                    --left;
                point = POINT {(left + x) / 2, y};
                return ClientToScreen(tree.m_hWnd, &point) == TRUE;
            }
        }
        return false;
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
    // tapping again would only repeat that. The page's picture comes before its first tap, but
    // after the choices (`choice`) that the run makes beyond the page's defaults, so that it
    // shows them.
    bool tapItem(HWND page, int pageId, UINT id, const char* what, bool choice = false)
    {
        if (!tapped_.insert(id).second)
            return false;
        if (!choice)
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
    bool download;
    int welcomeAction;
    const char16_t* addedFeature;  // null: none
};
constexpr RunTable kRunTables[] = {
        {RunKind::Install, "", 1030, false, 0, nullptr},
        {RunKind::Update, "update_mode features", 0, false, 0, nullptr},
        {RunKind::Uninstall, "uninstall_mode", 0, false, 0, nullptr},
        {RunKind::Change, "", 0, false, WIZARD_MODE_CHANGE, u"English"},
        {RunKind::Download, "", 1030, true, 0, nullptr},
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
    run.downloadNewVersion = table.download;
    run.welcomeAction = table.welcomeAction;
    if (table.addedFeature)
        run.addedFeatures.push_back(table.addedFeature);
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

namespace {

// What is read of the device's record of started programs and of a started run's log.
constexpr size_t kMaxStartedLines = 10000;
constexpr size_t kMaxLogBytes = 4u << 20;

// The device's record of started programs, one line each.
std::vector<std::string> startedPrograms()
{
    std::vector<std::string> lines;
    std::ifstream record(platform::deviceStateFolder() / "processes.log");
    for (std::string line; lines.size() < kMaxStartedLines && std::getline(record, line);)
        lines.push_back(line);
    return lines;
}

std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    char block[4096];
    while (text.size() < kMaxLogBytes && (in.read(block, sizeof block) || in.gcount() > 0))
        text.append(block, static_cast<size_t>(in.gcount()));
    return text;
}

}  // namespace

std::string waitForEndedRun(const std::string& program, unsigned withinMs)
{
    const size_t slash = program.find_last_of("\\/");
    std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.rfind('.'));
    const std::filesystem::path folder = platform::deviceRoot() / "Temp";
    const DWORD start = GetTickCount();
    for (;;) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) != 0 || file.size() < 8 || file.compare(file.size() - 8, 8, ".log.txt") != 0)
                continue;
            const std::string log = readWhole(entry.path());
            if (log.find("Exit code") != std::string::npos)
                return log;
        }
        if (GetTickCount() - start >= withinMs)
            return std::string();
        Sleep(50);
    }
}

TappedRunResult runTapped(const TappedRun& run)
{
    const size_t startedBefore = startedPrograms().size();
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
    const std::vector<std::string> started = startedPrograms();
    if (started.size() > startedBefore)
        result.started.assign(started.begin() + static_cast<std::ptrdiff_t>(startedBefore), started.end());
    if (wizards == 0 && result.failure.empty())
        result.failure = "the run made no wizard";
    return result;
}

}  // namespace tapped
