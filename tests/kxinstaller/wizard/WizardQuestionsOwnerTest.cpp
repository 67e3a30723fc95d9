// The boxes and dialogs of the wizard's questions while the wizard shows a page: the page owns
// them (the wizard counts its page alone among its open children meanwhile), from the main thread
// and from a worker.
#include <atomic>
#include <functional>
#include <thread>

#include "kxinstaller/InstallerDialogsTestSupport.h"
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/installer/FileExistsDlg.h"
#include "source/kx/installer/WizardQuestions.h"

namespace {

using namespace wizardtest;

// Runs the job once, at the first idle moment of the thread (inside the wizard's modal loop).
void runWhenIdle(std::function<void()> job)
{
    static std::function<void()> pending;
    pending = std::move(job);
    SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        auto current = std::move(pending);
        pending = nullptr;
        if (current)
            current();
    });
}

class WizardQuestionsOwner : public WizardFixture { };

// What the wizard looked like while a box or dialog of a question was up.
struct Seen {
    HWND topOwner = nullptr;
    int wizardChildren = -1;
};

// Asks, taps the control in what comes up and tells what was seen meanwhile.
Seen answer(TestWizard& wizard, int marker, int control, const std::function<void()>& ask)
{
    Seen seen;
    dlgprobe::Probe probe(marker, [&](HWND window) {
        seen.topOwner = GetWindow(window, GW_OWNER);
        seen.wizardChildren = wizard.openChildren();
        dlgprobe::tapItem(window, control);
    });
    ask();
    EXPECT_NE(dlgprobe::Probe::seen(), nullptr) << "nothing came up";
    return seen;
}

}  // namespace

TEST_F(WizardQuestionsOwner, ThePageOwnsTheBoxesAndDialogs)
{
    usePages({PAGE_WELCOME, PAGE_END});
    TestWizard wizard(options_, controller_, journal_);
    WizardQuestions questions;
    questions.setOwner(controller_.get());
    questions.setParentDialog(&wizard);
    const int yes = static_cast<int>(kBoxFirstButtonId) + 3;
    bool withPage = false;
    HWND wizardWindow = nullptr;
    std::vector<Seen> seen;
    runWhenIdle([&] {
        withPage = wizard.getPageDialog() != nullptr;
        wizardWindow = wizard.m_hWnd;
        seen.push_back(answer(wizard, kBoxTextId, yes, [&] { EXPECT_TRUE(questions.askUseProxy()); }));
        seen.push_back(answer(wizard, kFileExistsText, kFileExistsRename, [&] {
            bool all = true;
            EXPECT_EQ(questions.askFileExists(u"\\a.txt", all), InstallerQuestions::kFileRename);
        }));
        std::atomic<bool> done {false};
        std::thread worker([&] {
            seen.push_back(answer(wizard, kBoxTextId, yes, [&] { EXPECT_TRUE(questions.askRollback()); }));
            done = true;
        });
        while (!done) {
            dlgprobe::pump();
            std::this_thread::yield();
        }
        worker.join();
        wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    wizard.DoModal();
    questions.setParentDialog(nullptr);
    ASSERT_TRUE(withPage);
    ASSERT_EQ(seen.size(), 3u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.topOwner, wizardWindow);
        EXPECT_EQ(s.wizardChildren, 1) << "a question owned by the wizard instead of its page";
    }
}
