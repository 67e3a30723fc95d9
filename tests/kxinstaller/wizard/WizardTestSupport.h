// The wizard under test: a controller over fake page logics on a fresh device, the installer's
// resource module, boxes shown, and a wizard whose pages are test pages with switches.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/StandInPages.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageLogicTable.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "platform/ui/menu/MenuApi.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/ProductResources.h"
#include "vkuiutils/DlgBaseTestSupport.h"

namespace wizardtest {

// A logic that lets the user go either way.
class FakeLogic : public PageLogic {
public:
    FakeLogic(InstallerController& controller, int pageId) : PageLogic(controller), pageId_(pageId) { }
    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    int pageId() const { return pageId_; }

private:
    int pageId_;
};

// The exit question answered by the test; every other question as a run without windows.
class TestQuestions : public SilentInstallerQuestions {
public:
    TestQuestions() : SilentInstallerQuestions(nullptr) { }
    bool confirmExit() override
    {
        ++exitQuestions;
        return exitAnswer;
    }
    bool exitAnswer = true;
    int exitQuestions = 0;
};

// What the test pages were asked and did, over every page of a run.
struct PageJournal {
    std::vector<std::string> events;
    int alive = 0;
};

// The stand-in templates with Next shown, the page's answers switched by the test.
class TestPage : public CWizardPage {
public:
    TestPage(int pageId, PageLogic* logic, CInstallerWizard* wizard, PageJournal& journal)
        : CWizardPage(logic, standInPageTemplates(), wizard), pageId_(pageId), journal_(journal)
    {
        ++journal_.alive;
    }
    ~TestPage() override
    {
        if (m_hWnd)
            DestroyWindow();
        --journal_.alive;
        journal_.events.push_back("delete " + std::to_string(pageId_));
    }
    void beforeDestroy() override { journal_.events.push_back("beforeDestroy " + std::to_string(pageId_)); }
    bool handleCancel() override { return handlesCancel; }
    bool canExit() override { return exitAllowed; }
    bool isBackVisible() override { return backVisible; }
    bool isNextEnabled() override { return nextEnabled; }
    CString getPageTitle() override { return wizardPageName(pageId_); }
    int pageId() const { return pageId_; }

    bool handlesCancel = false;
    bool exitAllowed = true;
    bool backVisible = true;
    bool nextEnabled = true;

private:
    int pageId_;
    PageJournal& journal_;
};

class TestWizard : public CInstallerWizard {
public:
    TestWizard(const InstallerOptions& options, std::shared_ptr<InstallerController>& controller, PageJournal& journal)
        : CInstallerWizard(options, controller), journal_(journal)
    {
    }
    int openChildren() const { return openChildDialogs_; }
    int pendingAction() const { return pendingAction_; }
    TestPage* testPage() const { return static_cast<TestPage*>(getPageDialog()); }
    // Called with each new page before its window is made.
    std::function<void(TestPage&)> onNewPage;

protected:
    PageJournal& journal() const { return journal_; }
    std::unique_ptr<CWizardPage> makePageDialog(int pageId, PageLogic* logic) override
    {
        if (wizardPageName(pageId).IsEmpty())
            return nullptr;
        auto page = std::make_unique<TestPage>(pageId, logic, this, journal_);
        if (onNewPage)
            onNewPage(*page);
        return page;
    }

private:
    PageJournal& journal_;
};

// The product behind the title bar's menu button: its picture from the installer's module.
class MenuButtonProduct : public ProductResources {
public:
    HBITMAP getProductLogoBitmap(int) override { return nullptr; }
    HINSTANCE getProductResourceModule(int, int& iconId) override
    {
        iconId = 11002;
        return kxInstallerResources();
    }
};

// A top-level window of its own class (registered on first use) on the calling thread.
inline HWND makeClassWindow(const WCHAR* className, WNDPROC procedure, DWORD style)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, u"", style, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Taps the middle of a window.
inline void tapWindow(HWND window)
{
    RECT rect {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    platform::ui::tap(POINT {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

inline bool rectInside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

inline std::string rectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Every control of the page (only the visible ones unless `all`) lies on the page and on the
// screen; answers how many were looked at.
inline int checkControlsOnPage(HWND page, bool all = false)
{
    const SIZE screen = platform::ui::currentScreenSize();
    const RECT screenRect {0, 0, screen.cx, screen.cy};
    RECT pageRect {};
    GetWindowRect(page, &pageRect);
    int controls = 0;
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!all && !IsWindowVisible(child))
            continue;
        RECT rect {};
        GetWindowRect(child, &rect);
        EXPECT_TRUE(rectInside(rect, pageRect) && rectInside(rect, screenRect))
                << GetDlgCtrlID(child) << " at " << rectText(rect) << " on " << rectText(pageRect);
        ++controls;
    }
    return controls;
}

inline std::u16string windowText(HWND window)
{
    WCHAR text[256] {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Answers the box on top with OK, or Yes or No (its fourth and fifth buttons); false, with a
// failure, when no box is on top. Its text goes to `text`.
inline bool answerTopBox(int answer, std::u16string& text)
{
    const HWND top = DialogStack::top();
    const HWND textItem = GetDlgItem(top, kBoxTextId);
    if (!textItem) {
        ADD_FAILURE() << "no box";
        return false;
    }
    text = windowText(textItem);
    const UINT button = answer == IDOK ? IDOK : kBoxFirstButtonId + (answer == IDYES ? 3 : 4);
    PostMessageW(top, WM_COMMAND, button, 0);
    return true;
}

// A step that answers the box on top, keeping its text.
inline dlgtest::Script::Step answerBox(std::u16string& text, int answer)
{
    return [&text, answer] { answerTopBox(answer, text); };
}

// A step that answers the box on top, noting its text after those of earlier boxes.
inline dlgtest::Script::Step answerBox(std::vector<std::u16string>& texts, int answer)
{
    return [&texts, answer] {
        std::u16string text;
        if (answerTopBox(answer, text))
            texts.push_back(text);
    };
}

// A device of the screen size with the controller of a small project, fake logics for every page,
// the installer's module current and boxes shown.
class WizardFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startToolkit(); }

    explicit WizardFixture(int width = 480, int height = 640) : device_(width, height) { }
    void SetUp() override
    {
        platform::ui::setMessageBoxesShown(true);
        module_ = platform::ui::setCurrentResourceModule(kxInstallerResources());
        for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, [](InstallerController& controller, int pageId) {
                return std::make_unique<FakeLogic>(controller, pageId);
            });
        makeController(InstallerOptions());
        productKind_ = getProductKind();
        setProductKind(PRODUCT_KIND_INSTALLER, &product_);
    }
    void TearDown() override
    {
        setProductKind(productKind_, nullptr);
        controller_.reset();
        for (int id = PAGE_TETHERING; id <= PAGE_CUSTOM_LAST; ++id)
            setPageLogicMaker(id, {});
        platform::ui::setCurrentResourceModule(module_);
        platform::ui::setMessageBoxesShown(false);
    }
    void makeController(const InstallerOptions& options)
    {
        options_ = options;
        controller_ = std::make_shared<InstallerController>(options, hal_, hal_);
        controller_->getInstallData()->getProperties().setProgramName(u"Field Maps");
        questions_ = std::make_shared<TestQuestions>();
        controller_->setQuestions(questions_);
    }
    // The sequence becomes these pages in this order, on the first one.
    void usePages(std::initializer_list<int> ids, int mode = WIZARD_MODE_NEW_INSTALL)
    {
        PageSequence& sequence = controller_->getPageSequence();
        sequence.setWizardMode(mode);
        std::vector<int> list(ids);
        sequence.resetTo(list.front());
        for (auto it = list.rbegin(); it + 1 != list.rend(); ++it)
            sequence.insertPage(*it);
    }
    int currentPageId() const { return controller_->getPageSequence().getCurrentPageId(); }
    // Runs the body in a process of its own, which ends with it (the dialog fonts follow the first
    // screen of a process); the test fails when the body did.
    void runInOwnProcess(const std::function<void()>& body)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
                {
                    body();
                    const bool failed = ::testing::Test::HasFailure();
                    // The fixture's objects go first, as its end would release them.
                    TearDown();
                    std::exit(failed ? 1 : 0);
                },
                ::testing::ExitedWithCode(0), "");
    }

    uitest::UiDevice device_;
    std::shared_ptr<LocalHal> hal_ = std::make_shared<LocalHal>();
    std::shared_ptr<InstallerController> controller_;
    std::shared_ptr<TestQuestions> questions_;
    InstallerOptions options_;
    PageJournal journal_;
    HINSTANCE module_ = nullptr;
    MenuButtonProduct product_;
    int productKind_ = PRODUCT_KIND_FIELD;
};

}  // namespace wizardtest
