// The questions of a run with windows, answered as the user answers them: each question's box
// (caption, icon, text) and its answer by the tapped button, the owner of the boxes before the
// wizard and while it runs, a question from a worker thread, and the fixed answers where no box
// can take input.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kxinstaller/InstallerDialogsTestSupport.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/FileExistsDlg.h"
#include "source/kx/installer/FileInUseDlg.h"
#include "source/kx/installer/WizardQuestions.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"

namespace {

using dlgprobe::Probe;
using dlgprobe::ShownDialogs;
using dlgprobe::textOf;

// The button records of a Yes/No box and of an OK box.
constexpr int kYes = 3;
// These records are offsets, not dialog results: boxButton() adds them to kBoxFirstButtonId, so
// kNo is the control with the id kBoxFirstButtonId + 4.
constexpr int kNo = 4;
constexpr int kClose = 1;

// Gives null when the box has no button under that record, for instance when kYes is asked of a
// box that has only the close button.
HWND boxButton(HWND box, int record)
{
    return GetDlgItem(box, static_cast<int>(kBoxFirstButtonId) + record);
}

// What a box showed.
struct Shown {
    std::u16string caption;
    std::u16string text;
    // Control id of the visible icon; 0 means that no icon was visible, which is what a message of
    // another kind expects.
    UINT icon = 0;
    // The window the box belongs to, null when it has none. The owner tests compare it with the
    // window they put in front or with the wizard's.
    HWND owner = nullptr;
};

// Copies everything out while the box is open, because its texts, icon and owner can't be read
// once the box is gone. Call it from a probe's callback, before the tap.
Shown look(HWND box)
{
    Shown shown;
    shown.caption = textOf(box);
    shown.text = textOf(GetDlgItem(box, static_cast<int>(kBoxTextId)));
    // The icon is found by visibility, not by existence. IsWindowVisible also asks the parents, so
    // the box itself must already be shown, or the icon stays 0. Were two icons visible, the later
    // one in this list would win.
    for (UINT id : {kBoxStopIconId, kBoxInformationIconId, kBoxQuestionIconId, kBoxExclamationIconId}) {
        if (IsWindowVisible(GetDlgItem(box, static_cast<int>(id))))
            shown.icon = id;
    }
    // GW_OWNER names the owner of a top-level window and leaves a child window's parent out.
    shown.owner = GetWindow(box, GW_OWNER);
    return shown;
}

// Asks, taps the button record in the box and tells what the box showed.
int askAndTap(const std::function<int()>& ask, int record, Shown& shown)
{
    // The probe has to stand before ask() runs, since ask() returns only after the box is
    // answered, and it is this callback that answers it.
    Probe probe(static_cast<int>(kBoxTextId), [&](HWND box) {
        // Look first, tap second: the tap ends the box.
        shown = look(box);
        // The tap goes to the centre of the button on the screen instead of sending its command,
        // so the button has to be where a finger can reach it.
        platform::ui::tap(dlgprobe::centreOf(boxButton(box, record)));
    });
    const int answer = ask();
    // Without this check a question that shows no box could still pass by returning a fixed answer
    // equal to the expected one.
    EXPECT_NE(Probe::seen(), nullptr) << "no box";
    return answer;
}

// Asks a dialog question, taps the button in its dialog and tells the dialog's owner.
HWND ownerOfDialog(int marker, int button, const std::function<void()>& ask)
{
    // Stays null if the callback doesn't run, so a caller's comparison with a real window fails as
    // well.
    HWND owner = nullptr;
    Probe probe(marker, [&](HWND dialog) {
        // For an owned popup GetParent gives the owner, so the result compares directly with the
        // windows of the tests.
        owner = GetParent(dialog);
        dlgprobe::tapItem(dialog, button);
    });
    // The answer is not passed on here; the callers check it inside their own ask function.
    ask();
    EXPECT_NE(Probe::seen(), nullptr) << "no dialog";
    return owner;
}

// A top-level window of the test, in front.
struct FrontWindow {
    // The newest FrontWindow is the one in front, as each constructor brings its own window
    // forward. Tests that make two of them rely on that order.
    FrontWindow()
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QuestionsFront";
        // The result is not looked at: from the second FrontWindow of the process on, the class
        // already exists, the call fails, and the window is made from the class registered before.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"QuestionsFront", u"front", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        SetForegroundWindow(window);
    }
    ~FrontWindow() { DestroyWindow(window); }
    HWND window = nullptr;
};

// The wizard object over a window of the test (its own window needs the pages): no page dialog.
struct WizardWithoutPage {
    // The members are built in the order of their declaration, so the wizard gets a reference to a
    // pointer that is still empty; the body fills that same pointer afterwards.
    explicit WizardWithoutPage(ShownDialogs& shown) : controllerRef(controller), wizard(InstallerOptions {}, controllerRef)
    {
        // The deleter does nothing because ShownDialogs goes on owning the controller. The
        // ShownDialogs object must therefore outlive this one.
        controller = std::shared_ptr<InstallerController>(shown.controller.get(), [](InstallerController*) { });
        // Attach gives the wizard object a window handle without running the wizard, so there is
        // an owner for boxes but no page dialog.
        wizard.Attach(front.window);
    }
    // The handle is taken back before the members go, so that FrontWindow alone destroys the
    // window and the wizard's destructor finds none.
    ~WizardWithoutPage() { wizard.Detach(); }
    // Declared first and so destroyed last, after the wizard that borrowed its handle.
    FrontWindow front;
    std::shared_ptr<InstallerController> controller;
    std::shared_ptr<InstallerController>& controllerRef;
    CInstallerWizard wizard;
};

// Shared by questions 12 and 14, with the feature's name put straight after it.
const std::u16string kPrefix = u"An error occurred while trying to download the feature: ";
// Shared by questions 14 and 15: the same offer to skip follows a failed download and a failed
// installation.
const std::u16string kSkipTail =
        u"\nThe installation of this feature can be skipped and retried in the future.\n\nDo you want to skip it and "
        u"continue the installation?";

}  // namespace

// One table drives all the boxes. Each row asks its question, taps one button and compares the
// answer, the caption, the icon and the whole text, so a changed wording must be changed here too.
TEST(WizardQuestions, EveryQuestionAndMessageIsABoxAnsweredByItsButton)
{
    ShownDialogs shown;
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    auto& properties = shown.controller->getInstallData()->getProperties();
    // An ASSERT, because without the short name the caption check of every row would fail and hide
    // the real cause.
    ASSERT_TRUE(properties.setValue(ProjectProperty::ProgramShortName, u"Maps"));
    const std::u16string shortCaption = u"Maps Installer";  // the short name on the small screen
    // The long name doesn't appear as a caption here; it stands inside the text of confirmExit,
    // whose box still carries the short caption.
    const std::u16string longCaption = u"Field Maps Installer";
    const UINT Q = kBoxQuestionIconId;
    using Ask = std::function<int()>;
    // Turns a yes/no question into a call that gives 1 or 0, so questions and messages fit one
    // answer column. The function f is captured by value since the returned call outlives this
    // one.
    auto yesNo = [&](std::function<bool(WizardQuestions&)> f) -> Ask { return [&questions, f] { return f(questions) ? 1 : 0; }; };
    // A message has no answer, so the call gives a fixed 0. The text goes in with a single & and
    // the rows expect &&, because a static control takes a single & as the mark of an underlined
    // letter.
    auto message = [&](int kind) -> Ask {
        return [&questions, kind] {
            questions.showMessage(u"Disk & card full", kind);
            return 0;
        };
    };
    struct Case {
        const char* slot;
        Ask ask;
        // The button to tap, as an offset for boxButton(): kYes pairs with the answer 1, kNo with
        // 0, and kClose is for the messages.
        int record;
        int answer;
        UINT icon;
        // The expected text with its arguments filled in: the version numbers 2, 1, 7 become
        // 2.1.7, and 2, 0 keeps its zero as 2.0. The feature name "Maps {1}" must come out
        // unchanged, which shows that an inserted value isn't read as a placeholder itself.
        std::u16string text;
    } cases[] = {
            {"1 confirmExit", yesNo([](WizardQuestions& q) { return q.confirmExit(); }), kYes, 1, Q,
             u"Are you sure you want to exit " + longCaption + u"?"},
            {"2 askDowngrade", yesNo([](WizardQuestions& q) { return q.askDowngrade(u"1.5"); }), kNo, 0, Q,
             u"A more recent version is already installed.\nContinuing with this installation will downgrade the "
             u"installed program to version 1.5.\n\nDo you want to proceed?"},
            {"3 askRemoveInstalled", yesNo([](WizardQuestions& q) { return q.askRemoveInstalled(u"Old Maps"); }), kYes, 1, Q,
             u"Old Maps has already been installed. Continuing with the installation will remove it.\n\nDo you want "
             u"to continue?"},
            {"4 askUseProxy", yesNo([](WizardQuestions& q) { return q.askUseProxy(); }), kYes, 1, Q,
             u"Proxy settings found. Do you want to use them?"},
            {"5 askStopUpdateSearch", yesNo([](WizardQuestions& q) { return q.askStopUpdateSearch(); }), kNo, 0, Q,
             u"Are you sure you want to stop the research for new updates?"},
            {"6 askProceedOffline", yesNo([](WizardQuestions& q) { return q.askProceedOffline(); }), kNo, 0, Q,
             u"Without connecting to the update server you cannot install or update features.\nDo you want to "
             u"proceed anyway?"},
            {"7 askDownloadRevision", yesNo([](WizardQuestions& q) { return q.askDownloadRevision(VersionNumber(std::vector<std::int32_t> {2, 1, 7})); }),
             kYes, 1, Q, u"Revision number 2.1.7 is available.\n\nDo you want to download it?"},
            {"8 askRevertRevision", yesNo([](WizardQuestions& q) { return q.askRevertRevision(VersionNumber(std::vector<std::int32_t> {2, 0})); }), kYes,
             1, Q, u"A more recent revision is already installed.\n\nDo you want to revert to revision 2.0?"},
            {"9 askUpdateInstaller", yesNo([](WizardQuestions& q) { return q.askUpdateInstaller(); }), kNo, 0, Q,
             u"A new version of the installation manager has been released.\n\nDo you want to update it?"},
            {"11 askStopEulaDownload", yesNo([](WizardQuestions& q) { return q.askStopEulaDownload(); }), kYes, 1, Q,
             u"Are you sure you want to stop the EULA download in progress?"},
            {"12 askRetryFeatureDownload", yesNo([](WizardQuestions& q) { return q.askRetryFeatureDownload(u"Maps {1}"); }),
             kYes, 1, Q,
             kPrefix + u"Maps {1}\n\nDo you want to try to download it again?\n\nChoosing No will abort installation."},
            {"13 askResumeInstall", yesNo([](WizardQuestions& q) { return q.askResumeInstall(); }), kNo, 0, Q,
             u"An error occurred while installing features to the destination folder.\nDo you want to resume "
             u"installation?\n\nChoosing No will abort installation."},
            {"14 askSkipFeatureDownload", yesNo([](WizardQuestions& q) { return q.askSkipFeatureDownload(u"Extras"); }), kYes, 1,
             Q, kPrefix + u"Extras" + kSkipTail},
            {"15 askSkipFeatureInstall", yesNo([](WizardQuestions& q) { return q.askSkipFeatureInstall(u"Extras"); }), kNo, 0, Q,
             u"An error occurred while installing the feature: Extras" + kSkipTail},
            {"16 askRetryUninstall", yesNo([](WizardQuestions& q) { return q.askRetryUninstall(); }), kYes, 1, Q,
             u"An error occurred while trying to uninstall the program.\n\nPlease make sure that the application is "
             u"not running and the destination folder isn't write-protected.\nDo you want to retry the "
             u"uninstallation?\n\nChoosing No will abort installation."},
            {"17 askForceUninstall", yesNo([](WizardQuestions& q) { return q.askForceUninstall(); }), kNo, 0, Q,
             u"An error occurred while trying to uninstall the program.\n\nYou can force the uninstallation but this "
             u"could leave some file on your device.\nDo you want to force the uninstallation?\n\nChoosing No will "
             u"abort installation."},
            {"18 askResumeUninstall", yesNo([](WizardQuestions& q) { return q.askResumeUninstall(); }), kYes, 1, Q,
             u"An error occurred while trying to uninstall the program.\n\nPlease make sure that your device is "
             u"correctly connected to your computer.\nDo you want to resume your uninstallation?\n\nChoosing No "
             u"will abort installation."},
            {"19 askRollback", yesNo([](WizardQuestions& q) { return q.askRollback(); }), kNo, 0, Q,
             u"Do you want to rollback to your previous installation?\n\nChoosing No will leave the program at the "
             u"current update state."},
            {"21 askReboot", yesNo([](WizardQuestions& q) { return q.askReboot(); }), kYes, 1, Q,
             u"In order to complete the installation, a system reboot is necessary.\n\nWould you like to reboot now?"},
            {"22 showMessage information", message(0), kClose, 0, kBoxInformationIconId, u"Disk && card full"},
            {"22 showMessage warning", message(1), kClose, 0, kBoxExclamationIconId, u"Disk && card full"},
            {"22 showMessage error", message(2), kClose, 0, kBoxStopIconId, u"Disk && card full"},
            {"22 showMessage other kind", message(3), kClose, 0, 0, u"Disk && card full"},
            {"23 askInstallPcVersion", yesNo([](WizardQuestions& q) { return q.askInstallPcVersion(); }), kYes, 1, Q,
             u"Controller not found. Do you want to install the PC version?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // New for each row, so that a row without a box can't pass on what the row before it
        // showed.
        Shown seen;
        EXPECT_EQ(askAndTap(c.ask, c.record, seen), c.answer);
        EXPECT_EQ(seen.caption, shortCaption);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.text, c.text);
    }
}

TEST(WizardQuestions, RebootTextFollowsTheWizardMode)
{
    // One WizardQuestions serves all rows, so the text has to be chosen at the moment of asking
    // and not when the object or its owner is set.
    ShownDialogs shown;
    WizardQuestions questions;
    const std::u16string install =
            u"In order to complete the installation, a system reboot is necessary.\n\nWould you like to reboot now?";
    const std::u16string uninstall =
            u"In order to complete the uninstallation, a system reboot is necessary.\n\nWould you like to reboot now?";
    struct Case {
        // Whether the questions know the controller. Without it they can't learn the mode and use
        // the installation text.
        bool owner;
        int mode;
        // Refers to one of the two strings above, which therefore have to stay in scope for the
        // loop.
        const std::u16string& text;
    } cases[] = {
            {false, 0, install},
            {true, WIZARD_MODE_NEW_INSTALL, install},
            {true, WIZARD_MODE_ADD_REMOVE, install},
            {true, WIZARD_MODE_UNINSTALL, uninstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.owner << " mode " << c.mode);
        questions.setOwner(c.owner ? shown.controller.get() : nullptr);
        shown.controller->setWizardMode(c.mode);
        Shown seen;
        // No is tapped in every row, so each answer is 0 and only the text differs.
        EXPECT_EQ(askAndTap([&] { return questions.askReboot() ? 1 : 0; }, kNo, seen), 0);
        EXPECT_EQ(seen.text, c.text);
    }
}

// Before the wizard the window in front owns the boxes and becomes the message parent; while the
// wizard runs without a page, the wizard's window owns them; after it, the window in front again.
// The two dialog questions find their owner the same way.
TEST(WizardQuestions, OwnerBeforeAndDuringTheWizard)
{
    ShownDialogs shown;
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    Shown seen;
    {
        FrontWindow front;
        EXPECT_EQ(askAndTap([&] { return questions.askUseProxy() ? 1 : 0; }, kYes, seen), 1);
        EXPECT_EQ(seen.owner, front.window);
        // The question itself has set the message parent; the test didn't.
        EXPECT_EQ(getMessageParentWindow(), front.window);

        // Cleared so that the check after the file dialog proves that this question sets the
        // parent too, and doesn't just find the value left by the box.
        setMessageParentWindow(nullptr);
        // Starts as true, the opposite of what is expected, so the later check shows that a plain
        // Skip really writes false.
        bool all = true;
        EXPECT_EQ(ownerOfDialog(kFileExistsText, kFileExistsSkip, [&] {
                      EXPECT_EQ(questions.askFileExists(u"\\data.bin", all), InstallerQuestions::kFileSkip);
                  }),
                  front.window);
        EXPECT_FALSE(all);
        EXPECT_EQ(getMessageParentWindow(), front.window);
    }
    // The window in front was destroyed with the block above, so its handle must not stay as the
    // message parent. The null is also the starting point for the check that the wizard's boxes
    // don't touch it.
    setMessageParentWindow(nullptr);
    {
        WizardWithoutPage wizard(shown);
        FrontWindow elsewhere;  // in front, yet the wizard owns the boxes
        // From here the wizard's window takes precedence, although the other window was made later
        // and is in front.
        questions.setParentDialog(&wizard.wizard);
        EXPECT_EQ(askAndTap([&] { return questions.askUseProxy() ? 1 : 0; }, kNo, seen), 0);
        EXPECT_EQ(seen.owner, wizard.front.window);
        EXPECT_EQ(getMessageParentWindow(), nullptr) << "the wizard's boxes leave the message parent alone";

        EXPECT_EQ(ownerOfDialog(kFileInUseList, kFileInUseRetry, [&] {
                      EXPECT_EQ(questions.askFilesInUse({u"maps.exe"}, false), InstallerQuestions::kFilesInUseRetry);
                  }),
                  wizard.front.window);
        // Set back before the wizard goes out of scope, because the questions live longer than it
        // does. It also starts the third phase, after the wizard.
        questions.setParentDialog(nullptr);

        // Closing an owned box can bring its owner forward, so the other window is put in front
        // again before the last question.
        SetForegroundWindow(elsewhere.window);
        EXPECT_EQ(askAndTap([&] { return questions.askUseProxy() ? 1 : 0; }, kYes, seen), 1);
        EXPECT_EQ(seen.owner, elsewhere.window);
    }
}

// A worker's question blocks the worker until its box is answered; the asking thread's box is
// owned by the wizard's window as the main thread's are.
TEST(WizardQuestions, WorkerThreadsQuestion)
{
    ShownDialogs shown;
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    WizardWithoutPage wizard(shown);
    questions.setParentDialog(&wizard.wizard);
    // -1 stands for "not answered yet"; the question itself gives only 0 or 1, so the loop below
    // can't mistake an answer for waiting.
    std::atomic<int> answer {-1};
    // Filled on the worker's side and read here only after join(), so it needs no lock.
    Shown seen;
    std::thread worker([&] { answer = askAndTap([&] { return questions.askRetryUninstall() ? 1 : 0; }, kYes, seen); });
    // The owner window belongs to this thread, so messages sent to it are handled only while this
    // thread pumps. A plain join() here could leave the worker and this thread waiting for each
    // other.
    while (answer == -1) {
        dlgprobe::pump();
        std::this_thread::yield();
    }
    worker.join();
    // The locals go in reverse order, the wizard before the questions, so the pointer is cleared
    // while the wizard still exists.
    questions.setParentDialog(nullptr);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(seen.owner, wizard.front.window);
}

// Where no box can take input, nothing is shown and each question gets the answer of a run
// without windows; messages still reach the log.
TEST(WizardQuestions, WithoutInputAnswersAsTheSilentRun)
{
    ShownDialogs shown;
    // Comes before the first question, so that each one below takes the path without a box.
    platform::ui::setMessageBoxesShown(false);
    WizardQuestions questions;
    questions.setOwner(shown.controller.get());
    // The expected answers come from the silent implementation instead of constants, so the two
    // are held to the same behaviour even when an answer changes.
    SilentInstallerQuestions silent(shown.controller.get());
    // Watches the whole test: a dialog that appears fails it at once through this callback, and
    // the check at the end confirms that none was seen.
    Probe probe(0, [](HWND) { ADD_FAILURE() << "a dialog was made"; });
    EXPECT_EQ(questions.confirmExit(), silent.confirmExit());
    EXPECT_EQ(questions.askUseProxy(), silent.askUseProxy());
    EXPECT_EQ(questions.askDownloadRevision(VersionNumber(u"2")), silent.askDownloadRevision(VersionNumber(u"2")));
    EXPECT_EQ(questions.askUpdateInstaller(), silent.askUpdateInstaller());
    EXPECT_EQ(questions.askRollback(), silent.askRollback());
    EXPECT_EQ(questions.askReboot(), silent.askReboot());
    // Starts as false and must come back true: without a user, one Skip stands for all the files,
    // unlike the single Skip tapped in the owner test.
    bool all = false;
    EXPECT_EQ(questions.askFileExists(u"\\a.txt", all), InstallerQuestions::kFileSkip);
    EXPECT_TRUE(all);
    // Ignore lets the run go on with the file in use; Retry, the answer tapped in the owner test,
    // would have nobody to end it.
    EXPECT_EQ(questions.askFilesInUse({u"maps.exe"}, true), InstallerQuestions::kFilesInUseIgnore);
    questions.showMessage(u"Nobody sees this", InstallerQuestions::kError);
    EXPECT_EQ(Probe::seen(), nullptr);
}
