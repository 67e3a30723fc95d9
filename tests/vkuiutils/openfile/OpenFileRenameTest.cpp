// Renaming, creating and deleting entries in the open-file dialog, run as the user runs them: the
// list's commands, the new-folder button and the name dialog's answers, each run compared with
// the device as it was before; and the wait cursor held off over all of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/DeviceSnapshot.h"
#include "common/DeviceSnapshotText.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/openfile/CNameInputDlg.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "vkuiutils/DlgBaseTestSupport.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "zellibs/zelutils/log/MessageReporter.h"

namespace renametest {

using dlgtest::Script;
using Steps = std::vector<Script::Step>;

// Warnings and questions as the user would have seen them; every question is answered No.
class RecordingReporter : public MessageReporter {
public:
    RecordingReporter() : previous_(getMessageReporter()) { setMessageReporter(this); }
    ~RecordingReporter() override { setMessageReporter(previous_); }
    RecordingReporter(const RecordingReporter&) = delete;
    RecordingReporter& operator=(const RecordingReporter&) = delete;

    int ask(const CString& text, unsigned) override
    {
        // The leading "? " tells a question from a warning in the one list, so a test that expects
        // an empty list also proves that nothing was asked.
        shown.push_back(u"? " + std::u16string(text.GetString()));
        return IDNO;
    }
    void showWarning(const CString& text) override { shown.push_back(text.GetString()); }

    std::vector<std::u16string> shown;

private:
    MessageReporter* previous_;
};

// A device with the folder "\Docs", and the open-file dialog opened on it.
class DialogRun {
public:
    explicit DialogRun(int folderMode = OpenFileDlgBase::CHOOSE_FILE, const char16_t* filter = u"All (*.*)|",
                       const char16_t* fileName = nullptr)
        : folderMode_(folderMode), filter_(filter), fileName_(fileName)
    {
        // Made here, before run() takes its first snapshot, so the folder itself does not show
        // among the changes.
        device.mkdir("Docs");
    }

    // Runs the dialog over "\Docs" with the steps, then cancels it; the device as it is after.
    void run(const Steps& steps)
    {
        // The point of comparison: what a test writes to the device before calling run() is not a
        // change, while what a step writes during it is.
        before_ = DeviceSnapshot::take(snapshotOptions());
        dialog = std::make_unique<OpenFileDlgBase>(true, nullptr, nullptr, filter_, 0, u"\\Docs", u"\\Docs",
                                                   fileName_, 0, nullptr, folderMode_);
        Steps all = steps;
        // The closing step comes behind the caller's. It notes the folder while the dialog still
        // exists, and posts the cancel so that the step can end before the dialog does.
        all.push_back([this] {
            folderAtEnd = dialog->currentFolder();
            dialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        {
            Script script(all);
            dialog->DoModal();
        }
        // The pointer is null from here on, so the helpers that go through it work only inside
        // steps; afterwards a test reads the copies, such as folderAtEnd.
        dialog.reset();
    }

    // What the run changed on the device, one line per entry: "+ \Docs\b.txt", "- \Docs\a.txt".
    std::vector<std::string> changes() const
    {
        std::vector<std::string> lines;
        // A new snapshot is taken on each call, so the answer is the state at that moment.
        // Expected lists have to follow the order of the difference, which goes by path and not by
        // kind: "+ \Docs\A.txt" comes before "- \Docs\a.txt".
        for (const auto& d : DeviceSnapshot::diff(before_, DeviceSnapshot::take(snapshotOptions()))) {
            const std::string where = snapshot_text::utf8(d.where);
            // A difference that is neither an addition nor a removal keeps its own text, so a file
            // changed in place also spoils the comparison with an expected list.
            if (d.kind == DeviceSnapshot::Difference::Kind::Added)
                lines.push_back("+ " + where);
            else if (d.kind == DeviceSnapshot::Difference::Kind::Removed)
                lines.push_back("- " + where);
            else
                lines.push_back(d.line);
        }
        return lines;
    }

    HWND dialogWindow() const { return dialog->m_hWnd; }
    int itemOf(const char16_t* name) const
    {
        // The index holds only until the list is filled again, so callers ask anew instead of
        // keeping it; -1 means that no row has the name.
        CFileListCtrl& list = dialog->fileList();
        for (int item = 0; item < list.GetItemCount(); ++item) {
            if (list.GetItemText(item, 0) == name)
                return item;
        }
        return -1;
    }
    // A step that selects the entry of that name, as a tap on it does.
    Script::Step select(const char16_t* name)
    {
        return [this, name] {
            // Looked up when the step runs, because the dialog and its list do not exist yet when
            // the step is made. The check leaves the step before an index of -1 can be used.
            const int item = itemOf(name);
            ASSERT_GE(item, 0) << snapshot_text::utf8(name) << " is not listed";
            dialog->fileList().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        };
    }
    Script::Step command(UINT id)
    {
        // Posted, not sent: the command may open the name dialog, whose loop has to run the next
        // steps before the command is finished.
        return [this, id] { dialog->PostMessage(WM_COMMAND, id, 0); };
    }
    // Steps inside the name dialog: the text it shows is kept, then the name is typed over it and
    // confirmed (std::nullopt cancels).
    Steps answerName(std::optional<std::u16string> name)
    {
        return {[this, name] {
                    HWND box = DialogStack::top();
                    ASSERT_NE(box, dialogWindow()) << "no name dialog";
                    WCHAR shown[300] {};
                    GetDlgItemTextW(box, static_cast<int>(kNameEditId), shown, 300);
                    nameShown = shown;
                    GetWindowTextW(box, shown, 300);
                    nameCaption = shown;
                    HWND edit = GetDlgItem(box, static_cast<int>(kNameEditId));
                    SetFocus(edit);
                    // The range 0 to -1 selects the whole text, so the replacement that follows
                    // leaves just the new name. The old text was read above because it is gone
                    // after this.
                    SendMessageW(edit, EM_SETSEL, 0, -1);
                    if (name)
                        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(name->c_str()));
                },
                [name] { PostMessageW(DialogStack::top(), WM_COMMAND, name ? IDOK : IDCANCEL, 0); }};
    }

    uitest::UiDevice device {480, 640};
    uitest::SavedTheme theme;
    RecordingReporter reporter;
    std::unique_ptr<OpenFileDlgBase> dialog;
    CString folderAtEnd;
    std::u16string nameShown;
    std::u16string nameCaption;

private:
    static DeviceSnapshotOptions snapshotOptions()
    {
        DeviceSnapshotOptions options;
        options.ignorePaths = {u"\\logs"};
        return options;
    }

    int folderMode_;
    const char16_t* filter_;
    const char16_t* fileName_;
    DeviceSnapshot before_;
};

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> lines(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

std::vector<std::u16string> warnings(std::initializer_list<const char16_t*> texts)
{
    return std::vector<std::u16string>(texts.begin(), texts.end());
}

const std::u16string kLongName(254, u'n');  // "\Docs\" and this make 260 characters

}  // namespace renametest

using namespace renametest;

TEST(OpenFileRename, RenamesOnlyToAFreeNameInsideTheRoot)
{
    // One letter less than kLongName: 253 and the 6 of "\Docs\" make 259, the longest path a
    // rename accepts. With all 254 the path has 260 characters and is refused.
    const std::string longAdded = "+ \\Docs\\" + snapshot_text::utf8(kLongName.substr(1));
    // A name may lead into an existing subfolder, which moves the entry: "Sub\a.txt" takes the
    // file there. Leading up is refused, be it "..\a.txt" or further. A change of case alone is
    // carried out and shows as one entry gone and one added; typing the same name does nothing and
    // gives no warning. The refusals speak of a folder for files as well.
    const struct {
        const char* what;
        const char16_t* entry;
        std::optional<std::u16string> typed;
        std::vector<std::u16string> shown;
        std::vector<std::string> changes;
    } cases[] = {
            {"a file", u"a.txt", u"b.txt", {}, lines({"- \\Docs\\a.txt", "+ \\Docs\\b.txt"})},
            {"a folder", u"Sub", u"Data", {},
             lines({"+ \\Docs\\Data", "+ \\Docs\\Data\\s.txt", "- \\Docs\\Sub", "- \\Docs\\Sub\\s.txt"})},
            {"only the case", u"a.txt", u"A.txt", {}, lines({"+ \\Docs\\A.txt", "- \\Docs\\a.txt"})},
            {"the same name", u"a.txt", u"a.txt", {}, {}},
            {"cancelled", u"a.txt", std::nullopt, {}, {}},
            {"an empty name", u"a.txt", u"", warnings({u"You should type a filename."}), {}},
            {"onto an existing file", u"a.txt", u"b.dat", warnings({u"Cannot rename folder."}), {}},
            {"onto an existing folder", u"a.txt", u"Sub", warnings({u"Cannot rename folder."}), {}},
            {"into a subfolder", u"a.txt", u"Sub\\a.txt", {}, lines({"+ \\Docs\\Sub\\a.txt", "- \\Docs\\a.txt"})},
            {"into a missing folder", u"a.txt", u"x/y.txt", warnings({u"Cannot rename folder."}), {}},
            {"out of the root", u"a.txt", u"..\\..\\a.txt", warnings({u"Cannot rename folder."}), {}},
            {"up one folder", u"a.txt", u"..\\a.txt", warnings({u"Cannot rename folder."}), {}},
            {"a forbidden character", u"a.txt", u"a?.txt", warnings({u"Cannot rename folder."}), {}},
            {"a path of 260 characters", u"a.txt", kLongName, warnings({u"Cannot rename folder."}), {}},
            {"a path of 259 characters", u"a.txt", kLongName.substr(1), {}, lines({"- \\Docs\\a.txt", longAdded.c_str()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run;
        run.device.write("Docs/a.txt", "a");
        run.device.write("Docs/b.dat", "b");
        run.device.write("Docs/Sub/s.txt", "s");
        run.run(Steps {run.select(c.entry), run.command(kFileListRename)} + run.answerName(c.typed));
        EXPECT_EQ(run.nameShown, c.entry);
        EXPECT_EQ(run.changes(), c.changes);
        EXPECT_EQ(run.reporter.shown, c.shown);
        // b.dat is the target of one row, and its bytes must survive that refused rename. The
        // existence check comes first so that a missing file is not read.
        EXPECT_TRUE(run.device.exists("Docs/b.dat") && run.device.read("Docs/b.dat") == "b");
    }
}

TEST(OpenFileRename, APressOnTheSelectedLabelRunsTheRenameInsteadOfAnInPlaceEdit)
{
    DialogRun run;
    run.device.write("Docs/a.txt", "a");
    platform::VirtualClock::enable(1000);
    const auto tapLabel = [&run] {
        RECT label {};
        ASSERT_TRUE(run.dialog->fileList().GetItemRect(run.itemOf(u"a.txt"), &label, LVIR_LABEL));
        // Five pixels in from the label's left edge and halfway down is on the text, where a press
        // on a selected row can start an edit. The rectangle is relative to the list, hence the
        // conversion to screen coordinates.
        POINT at {label.left + 5, (label.top + label.bottom) / 2};
        ::ClientToScreen(run.dialog->fileList().m_hWnd, &at);
        platform::ui::tap(at);
    };
    HWND editor = nullptr;
    // The first tap selects the row, and the second lands on the label already selected. The 600
    // ms between them exceed the usual 500 ms of a double click, so they stay two presses; the
    // pause after the second gives a delayed edit the time to start.
    run.run(Steps {tapLabel, [] { Sleep(600); }, tapLabel, [] { Sleep(600); }, [] {}} + run.answerName(u"b.txt")
            + Steps {[&] {
                  editor = reinterpret_cast<HWND>(run.dialog->fileList().SendMessage(LVM_GETEDITCONTROL, 0, 0));
                  EXPECT_NE(run.itemOf(u"b.txt"), -1) << "the list shows the new name";
              }});
    platform::VirtualClock::disable();
    EXPECT_EQ(editor, nullptr);
    EXPECT_EQ(run.nameShown, u"a.txt");
    EXPECT_EQ(run.changes(), lines({"- \\Docs\\a.txt", "+ \\Docs\\b.txt"}));
    EXPECT_TRUE(run.reporter.shown.empty());
}

TEST(OpenFileRename, NewFolderIsNamedAndEnteredOrRemovedAgain)
{
    const struct {
        const char* what;
        int folderMode;
        const char16_t* fileName;
        std::vector<std::string> existing;  // folders already in "\Docs"
        std::optional<std::u16string> typed;
        const char16_t* offered;  // the name the dialog shows, also its caption
        std::vector<std::string> changes;
        const char16_t* folderAtEnd;
        std::vector<std::u16string> shown;
    } cases[] = {
            {"confirmed as Data", 0, nullptr, {}, u"Data", u"New Folder", lines({"+ \\Docs\\Data"}),
             u"\\Docs\\Data\\", {}},
            {"confirmed as offered", 0, nullptr, {}, u"New Folder", u"New Folder", lines({"+ \\Docs\\New Folder"}),
             u"\\Docs\\New Folder\\", {}},
            {"cancelled", 0, nullptr, {}, std::nullopt, u"New Folder", {}, u"\\Docs\\", {}},
            {"New Folder taken", 0, nullptr, {"New Folder"}, std::nullopt, u"New Folder (2)", {}, u"\\Docs\\", {}},
            {"up to (2) taken", 0, nullptr, {"New Folder", "New Folder (2)"}, u"New Folder (3)", u"New Folder (3)",
             lines({"+ \\Docs\\New Folder (3)"}), u"\\Docs\\New Folder (3)\\", {}},
            {"an empty name", 0, nullptr, {}, u"", u"New Folder", {}, u"\\Docs\\",
             warnings({u"You should type a filename."})},
            {"a taken name", 0, nullptr, {"Data"}, u"Data", u"New Folder", {}, u"\\Docs\\",
             warnings({u"Cannot rename folder."})},
            {"the caller's name in folder mode", 1, u"Jobs", {}, u"Jobs", u"Jobs", lines({"+ \\Docs\\Jobs"}),
             u"\\Docs\\Jobs\\", {}},
            {"the caller's name only in folder mode", 0, u"Jobs", {}, std::nullopt, u"New Folder", {}, u"\\Docs\\", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run(c.folderMode, u"All (*.*)|", c.fileName);
        for (const std::string& folder : c.existing)
            run.device.mkdir("Docs/" + folder);
        run.run(Steps {run.command(kOfdNewFolderButtonId)} + run.answerName(c.typed));
        EXPECT_EQ(run.nameShown, c.offered);
        EXPECT_EQ(run.nameCaption, c.offered);
        EXPECT_EQ(run.changes(), c.changes);
        EXPECT_EQ(std::u16string(run.folderAtEnd.GetString()), c.folderAtEnd);
        EXPECT_EQ(run.reporter.shown, c.shown);
    }
}

// Whatever the user put into the new folder while naming it is theirs: the folder stays.
TEST(OpenFileRename, ACancelledNamingKeepsTheNewFolderWithWhatWasPutIntoIt)
{
    DialogRun run;
    // The file arrives between the making of the folder and the cancel, after which the dialog
    // would have taken away a folder that was still empty.
    run.run(Steps {run.command(kOfdNewFolderButtonId), [&run] { run.device.write("Docs/New Folder/kept.txt", "k"); }}
            + run.answerName(std::nullopt));
    EXPECT_EQ(run.changes(), lines({"+ \\Docs\\New Folder", "+ \\Docs\\New Folder\\kept.txt"}));
    EXPECT_EQ(std::u16string(run.folderAtEnd.GetString()), u"\\Docs\\");
}

TEST(OpenFileRename, NewFolderNamesRunOutOrPassThePathLength)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    device.mkdir("Docs");
    device.write("Docs/Notes", "a file takes the name too");
    OpenFileDlgBase dialog(true, nullptr, nullptr, nullptr, 0, u"\\Docs", u"\\Docs", nullptr, 0, nullptr, 0);
    // The rows share one device and depend on their order. "Data" is free for the first and taken
    // for the third, which gets "Data (2)". The 250 letters of kLongName.substr(4) make a path of
    // 256 and are created; when they come again, " (2)" would bring it to 260, past the limit of
    // 259, so there is no result.
    const struct {
        const char* what;
        std::u16string base;
        std::optional<std::u16string> created;
    } cases[] = {
            {"free", u"Data", u"Data"},
            {"taken by a file", u"Notes", u"Notes (2)"},
            {"taken by the first try", u"Data", u"Data (2)"},
            {"a path of 260 characters", kLongName, std::nullopt},
            {"a path of 256 characters", kLongName.substr(4), kLongName.substr(4)},
            {"its numbered name past 259 characters", kLongName.substr(4), std::nullopt},
            {"a forbidden name", u"a|b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<CString> created = dialog.createNewFolder(u"\\Docs\\", c.base.c_str());
        ASSERT_EQ(created.has_value(), c.created.has_value());
        if (created) {
            EXPECT_EQ(std::u16string(created->GetString()), *c.created);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(device.host("Docs/" + snapshot_text::utf8(kLongName))));

    // The last number tried is 998.
    device.mkdir("Docs/Almost");
    // The plain name and the numbers 2 to 997 are taken, which leaves 998 as the one number still
    // to be tried.
    for (int number = 2; number <= 997; ++number)
        device.mkdir("Docs/Almost (" + std::to_string(number) + ")");
    const std::optional<CString> last = dialog.createNewFolder(u"\\Docs\\", u"Almost");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(std::u16string(last->GetString()), u"Almost (998)");
}

TEST(OpenFileRename, NoFolderToCreateShowsTheWarningOnly)
{
    DialogRun run;
    run.device.mkdir("Docs/New Folder");
    // Here 998 is taken as well, so the search ends without a name.
    for (int number = 2; number <= 998; ++number)
        run.device.mkdir("Docs/New Folder (" + std::to_string(number) + ")");
    // No answer steps, because no name dialog opens; run() itself adds the cancel.
    run.run({run.command(kOfdNewFolderButtonId)});
    EXPECT_TRUE(run.changes().empty());
    EXPECT_EQ(run.reporter.shown, warnings({u"Cannot create new folder."}));
}

TEST(OpenFileDelete, TakesTheChosenEntryWithoutAQuestion)
{
    // The job's row is listed although the device holds only Job.tjf.Locked; deleting it leaves
    // that file and gives no warning. A folder goes with what lies below it, here two levels deep.
    const struct {
        const char* what;
        const char16_t* filter;
        const char16_t* entry;
        std::vector<std::string> changes;
    } cases[] = {
            {"a file", u"All (*.*)|", u"a.txt", lines({"- \\Docs\\a.txt"})},
            {"a folder and its contents", u"All (*.*)|", u"Sub",
             lines({"- \\Docs\\Sub", "- \\Docs\\Sub\\Deeper", "- \\Docs\\Sub\\Deeper\\d.txt", "- \\Docs\\Sub\\s.txt"})},
            {"a job listed from its lock file", u"Jobs (*.tjf)|", u"Job.tjf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run(0, c.filter);
        run.device.write("Docs/a.txt", "a");
        run.device.write("Docs/Sub/s.txt", "s");
        run.device.write("Docs/Sub/Deeper/d.txt", "d");
        run.device.write("Docs/Job.tjf.Locked", "j");
        // Two steps suffice, as no box comes up. A question would be answered No by the reporter
        // and be recorded, which the last check would show.
        run.run({run.select(c.entry), run.command(kFileListDelete)});
        EXPECT_EQ(run.changes(), c.changes);
        EXPECT_TRUE(run.reporter.shown.empty()) << "no question, no warning";
    }
}

// Links inside a deleted folder, and a link put in the place of a listed folder, go as links:
// what they point to stays whole.
TEST(OpenFileDelete, LinksGoAsLinksAndTheirTargetsStay)
{
    const struct {
        const char* what;
        bool swapAfterListing;
    } cases[] = {
            {"links inside the folder", false},
            {"the folder swapped for a link after the listing", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRun run;
        // This folder lies on the device, so the snapshots cover it: a deletion that followed a
        // link would show up as lines beginning "- \Outside".
        run.device.write("Outside/kept.txt", "k");
        run.device.write("Outside/Inner/deep.txt", "d");
        run.device.write("Docs/Sub/s.txt", "s");
        // The targets are relative to the folder that holds the link: from Docs/Sub, two levels up
        // is the device root. The link that replaces Sub itself lies in Docs and so goes up just
        // one.
        std::filesystem::create_directory_symlink("../../Outside", run.device.host("Docs/Sub/folder-link"));
        std::filesystem::create_symlink("../../Outside/kept.txt", run.device.host("Docs/Sub/file-link"));
        // Run as a step after the selection, so the list still shows Sub as the real folder it was
        // when read. remove_all takes the two links away without following them.
        const Script::Step swap = [&run] {
            std::filesystem::path sub = run.device.host("Docs/Sub");
            std::filesystem::remove_all(sub);
            std::filesystem::create_directory_symlink("../Outside", sub);
        };
        Steps steps {run.select(u"Sub")};
        if (c.swapAfterListing)
            steps.push_back(swap);
        steps.push_back(run.command(kFileListDelete));
        run.run(steps);
        // The swap removed the folder's contents itself; either way only "\Docs\Sub" is gone.
        EXPECT_EQ(run.changes(), lines({"- \\Docs\\Sub", "- \\Docs\\Sub\\file-link", "- \\Docs\\Sub\\folder-link",
                                        "- \\Docs\\Sub\\s.txt"}));
    }
}

namespace {

// The wait cursor's thread, started as the custom page starts it around the dialog, and ended.
struct RunningWaitCursor {
    RunningWaitCursor() { startWaitCursorThread(); }
    ~RunningWaitCursor()
    {
        platform::VirtualClock::disable();
        resetWaitCursorForTests();
    }
    RunningWaitCursor(const RunningWaitCursor&) = delete;
    RunningWaitCursor& operator=(const RunningWaitCursor&) = delete;

    // These go through the thread object without a null check, so they are for use while a
    // RunningWaitCursor is alive.
    static int enabled() { return CWaitCursorThread::existing()->enabled; }
    static int holds() { return CWaitCursorThread::existing()->holds; }
    static bool shown() { return CWaitCursorThread::existing()->hasWindow(); }
};

}  // namespace

// The soft keyboard opened over the dialog's name box gives back only its own hold on the wait
// cursor: the open-file dialog stays uncovered, so a long silence in the list's menu (the user
// reading it) brings no cursor over the menu, and the menu still takes the tap.
TEST(OpenFileWaitCursor, AKeyboardOverTheDialogLeavesTheCursorHeldOff)
{
    DialogRun run;
    run.device.mkdir("Docs/Jobs");
    platform::VirtualClock::enable(1000);
    RunningWaitCursor cursor;
    HWND nameDialog = nullptr;
    int enabledInMenu = -1;
    int holdsInMenu = -1;
    bool shownInMenu = false;
    const auto tapCentre = [](HWND window) {
        RECT r {};
        GetWindowRect(window, &r);
        platform::ui::tap(POINT {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    // The way through the dialogs: New Folder opens the name dialog, a tap in its box brings up
    // the keyboard, and OK closes first the one on top and then the other. The file dialog then
    // stands in the new folder, so Up is needed before "Jobs" can be found in \Docs.
    run.run(Steps {run.command(kOfdNewFolderButtonId),
                   [&] {
                       nameDialog = DialogStack::top();
                       ASSERT_NE(nameDialog, run.dialogWindow()) << "no name dialog";
                       tapCentre(GetDlgItem(nameDialog, static_cast<int>(kNameEditId)));
                   },
                   [&] {
                       HWND keyboard = DialogStack::top();
                       ASSERT_NE(keyboard, nameDialog) << "no keyboard";
                       EXPECT_EQ(RunningWaitCursor::holds(), 2) << "the dialog's and the keyboard's";
                       PostMessageW(keyboard, WM_COMMAND, IDOK, 0);
                   },
                   [&] {
                       ASSERT_EQ(DialogStack::top(), nameDialog);
                       PostMessageW(nameDialog, WM_COMMAND, IDOK, 0);
                   },
                   run.command(kOfdUpButtonId),
                   [&] {
                       RECT label {};
                       ASSERT_TRUE(run.dialog->fileList().GetItemRect(run.itemOf(u"Jobs"), &label, LVIR_LABEL));
                       POINT at {label.left + 5, (label.top + label.bottom) / 2};
                       ::ClientToScreen(run.dialog->fileList().m_hWnd, &at);
                       platform::ui::pressAndHold(at, 600);
                   },
                   // Inside the menu's loop: 3.5 s without a message, the cursor's thread let run.
                   [&] {
                       HWND menu = FindWindowW(u"KxPopupMenu", nullptr);
                       ASSERT_NE(menu, nullptr) << "no menu";
                       enabledInMenu = RunningWaitCursor::enabled();
                       holdsInMenu = RunningWaitCursor::holds();
                       // Up to seventy turns of 50 ms on the virtual clock. The cursor's thread
                       // runs in real time, so each turn also sleeps 2 ms to let it see the new
                       // time; the loop ends early if the cursor appears.
                       for (int moved = 0; moved < 3500 && !shownInMenu; moved += 50) {
                           platform::VirtualClock::advance(50);
                           std::this_thread::sleep_for(std::chrono::milliseconds(2));
                           shownInMenu = RunningWaitCursor::shown();
                       }
                       RECT r {};
                       GetWindowRect(menu, &r);
                       // Ten pixels in and six down from the menu's corner is its first row. The
                       // folder reached at the end shows that this tap got through to the menu.
                       platform::ui::tap(POINT {r.left + 10, r.top + 6});  // "Open"
                   }});
    EXPECT_EQ(enabledInMenu, 0);
    EXPECT_EQ(holdsInMenu, 1) << "the dialog's own";
    EXPECT_FALSE(shownInMenu);
    EXPECT_EQ(waitCursorProgressForTests().windows, 0);
    EXPECT_EQ(std::u16string(run.folderAtEnd.GetString()), u"\\Docs\\Jobs\\") << "the menu's Open was taken";
    EXPECT_EQ(run.changes(), lines({"+ \\Docs\\New Folder"}));
    // With the dialog closed its hold is given back and the cursor is enabled again. The thread
    // can still be asked, since the cursor object lives to the end of the test.
    EXPECT_EQ(RunningWaitCursor::holds(), 0);
    EXPECT_EQ(RunningWaitCursor::enabled(), 1);
}
