// The open-file dialog: its filter and extension texts, its set-up from the caller's arguments,
// whole runs from the name typed to the path the caller reads, and folder changes that must stay
// on the device whatever the user types.
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/controls/ListViewApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/CMessageBoxDlg.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/openfile/FileDialogPaths.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "vkuiutils/DlgBaseTestSupport.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/MessageReporter.h"

namespace {

std::u16string ofdText(const CString& value)
{
    return value.GetString();
}

// What a host folder holds: each entry's bytes (empty for a folder) and last-write time.
std::map<std::string, std::string> hostTree(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> tree;
    // The iterator does not go down into linked folders and gives entries in no fixed order; the
    // map sorts them by path, so two trees of an unchanged folder compare equal. A missing folder
    // throws and fails the test.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto written = entry.last_write_time().time_since_epoch().count();
        // Bytes and time share one value: a file holding "s" becomes "s@" and its tick count, a
        // folder just "@" and its count. The time also shows a file rewritten with the same bytes.
        tree[entry.path().string()] = (entry.is_regular_file() ? TempDeviceRoot::readHost(entry.path()) : "") + "@" +
                                      std::to_string(written);
    }
    return tree;
}

// How many reports of a caller's fault the dialog itself wrote to the process log so far.
size_t dialogFaultReports()
{
    return uitest::loggedFaultReports("DBGCHK open-file dialog");
}

// Warnings the dialog gives, in order.
class WarningRecorder : public MessageReporter {
public:
    // previous_ is read in the initializer list, before the body installs this object; the other
    // way round it would hold this object itself. Recorders must end in the reverse order of their
    // making, or a dead one could be installed again.
    WarningRecorder() : previous_(getMessageReporter()) { setMessageReporter(this); }
    ~WarningRecorder() override { setMessageReporter(previous_); }
    void showWarning(const CString& message) override { warnings.push_back(message.GetString()); }

    std::vector<std::u16string> warnings;

private:
    MessageReporter* previous_;
};

// A device with a documents folder, the toolkit's theme and resources, and shown boxes.
class OpenFileDialogTest : public ::testing::Test {
protected:
    OpenFileDialogTest()
    {
        // The files folder belongs to one object shared by the whole process, so its old value has
        // to be read before the next statement replaces it; the destructor puts it back for later
        // tests.
        savedFiles_ = AppFolders::instance().getFilesFolder();
        AppFolders::instance().setFilesFolder(u"\\My Documents", 0);
        device_.write("My Documents/notes.txt", "n");
        device_.write("Docs/report.txt", "r");
        device_.write("Docs/Job.tjf.Locked", "j");
        device_.write("Docs/Sub/a.txt", "a");
        std::filesystem::create_directories(device_.host("Docs/Empty"));
        // With boxes shown, the "Rewrite?" question is a real window on the dialog stack, which a
        // script step can find and answer by its button ids.
        platform::ui::setMessageBoxesShown(true);
    }
    ~OpenFileDialogTest() override
    {
        platform::ui::setMessageBoxesShown(false);
        AppFolders::instance().setFilesFolder(savedFiles_, 0);
    }

    uitest::UiDevice device_ {320, 240};
    uitest::SavedTheme theme_;
    CString savedFiles_;
};

}  // namespace

TEST(OpenFileText, FilterDescriptionSplitsIntoNamesAndPatterns)
{
    // A filter counts once a "|" closes it, so "ignored (*.x)" and "no bar (*.txt)" yield nothing.
    // Blanks around a name and its pattern go: " Data ( *.txt;*.csv ) |" gives "Data" and
    // "*.txt;*.csv". A bracket that is opened but not closed still ends the name: "Closed before )
    // (open|" is named "Closed before )" and has no pattern.
    const struct {
        const char16_t* description;
        std::vector<std::u16string> names;
        std::vector<std::u16string> patterns;
    } cases[] = {
            {u"Text Files (*.txt)|", {u"Text Files"}, {u"*.txt"}},
            {u" Data ( *.txt;*.csv ) |Jobs (*.tjf)|ignored (*.x)", {u"Data", u"Jobs"}, {u"*.txt;*.csv", u"*.tjf"}},
            {u"No pattern|Closed before ) (open|", {u"No pattern", u"Closed before )"}, {u"", u""}},
            {u"", {}, {}},
            {u"no bar (*.txt)", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.description, c.description + std::char_traits<char16_t>::length(c.description)));
        std::vector<CString> names;
        std::vector<CString> patterns;
        parseFilterDescription(c.description, names, patterns);
        std::vector<std::u16string> gotNames;
        std::vector<std::u16string> gotPatterns;
        for (size_t i = 0; i < names.size(); ++i) {
            gotNames.push_back(ofdText(names[i]));
            gotPatterns.push_back(ofdText(patterns[i]));
        }
        EXPECT_EQ(gotNames, c.names);
        EXPECT_EQ(gotPatterns, c.patterns);
    }
}

TEST(OpenFileText, DefaultExtensionIsAppendedUnlessTheNameEndsWithOne)
{
    // The default extension is the pattern from its first dot on, so "*.txt;*.csv" gives
    // ".txt;*.csv". A name is checked against the pieces without regard to case: "a.CSV" stays as
    // it is, while "a" gets the first piece and becomes "a.txt". A name that is nothing but an
    // extension counts as having none, so ".csv" becomes ".csv.txt". With "*.*" among the patterns
    // nothing is appended.
    const struct {
        const char16_t* pattern;
        const char16_t* extension;  // the default extension of the pattern
        const char16_t* name;
        const char16_t* result;
    } cases[] = {
            {u"*.txt", u".txt", u"report", u"report.txt"},
            {u"*.txt", u".txt", u"REPORT.TXT", u"REPORT.TXT"},
            {u"*.txt", u".txt", u".txt", u".txt.txt"},
            {u"*.txt;*.csv", u".txt;*.csv", u"a.CSV", u"a.CSV"},
            {u"*.txt;*.csv", u".txt;*.csv", u"a", u"a.txt"},
            {u"*.txt;*.csv", u".txt;*.csv", u".csv", u".csv.txt"},
            // A later piece without "." is passed over, not read beyond.
            {u"*.txt;abc", u".txt;abc", u"abc", u"abc.txt"},
            {u"*.txt;", u".txt;", u"a", u"a.txt"},
            {u"*.*", u"", u"a", u"a"},
            {u"*.tjf;*.*", u"", u"a", u"a"},
            {u"", u"", u"a", u"a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern)) + " " + testing::PrintToString(std::u16string(c.name)));
        const CString extension = defaultExtensionOf(c.pattern);
        EXPECT_EQ(ofdText(extension), c.extension);
        EXPECT_EQ(ofdText(appendDefaultExtension(c.name, extension)), c.result);
    }
}

TEST_F(OpenFileDialogTest, SetUpTakesTitleFiltersAndFoldersFromTheCaller)
{
    // The caller's arguments come first, then what the dialog must have made of them. A null title
    // or filter stands for a built-in one, and a null start folder for the default folder. Folders
    // come back with a closing backslash, so "/Docs" is expected as "\Docs\".
    const struct {
        const char* what;
        bool open;
        const char16_t* title;
        const char16_t* filter;
        int filterIndex;
        const char16_t* start;
        const char16_t* defaultFolder;
        BYTE allFiles;
        int folderMode;
        const char16_t* wantTitle;
        std::vector<std::u16string> names;
        // Index 3 with the single filter "A" falls back to 0 and is reported as a fault, while
        // index 5 with the built-in pair of folder mode 2 becomes 1 without a report.
        int wantIndex;
        const char16_t* wantDefault;
        const char16_t* wantStart;
        const char16_t* wantCurrent;
        bool faultReported;
    } cases[] = {
            {"folder mode 2 without title and filter", true, nullptr, nullptr, 5, u"\\Docs", u"\\Docs", 0, 2,
             u"Open Folder", {u"Text Files", u"All Files"}, 1, u"\\Docs\\", u"\\Docs\\", u"\\Docs\\", false},
            {"save with its own filter and all files", false, nullptr, u"A (*.a)|B (*.b)|", 1, u"\\Docs\\Sub",
             u"\\Docs", 1, 0, u"Save File", {u"A", u"B", u"All Files"}, 1, u"\\Docs\\", u"\\Docs\\Sub\\",
             u"\\Docs\\Sub\\", false},
            {"missing folders become the documents folder", true, u"Pick", u"A (*.a)|", 0, u"\\Gone", u"\\Lost",
             0, 0, u"Pick", {u"A"}, 0, u"\\My Documents\\", u"\\My Documents\\", u"\\My Documents\\", false},
            {"an index outside the filters becomes 0", true, nullptr, u"A (*.a)|", 3, nullptr, u"/Docs", 0, 0,
             u"Open File", {u"A"}, 0, u"\\Docs\\", u"\\Docs\\", u"\\Docs\\", true},
            {"a file given as start folder: its folder", true, nullptr, nullptr, 0, u"\\Docs\\report.txt",
             u"\\Docs", 0, 0, u"Open File", {u"Text Files"}, 0, u"\\Docs\\", u"\\Docs\\", u"\\Docs\\", false},
            {"no filter at all", true, nullptr, u"", 0, u"\\Docs\\Sub", u"\\Docs", 0, 0, u"Open File", {}, 0,
             u"\\Docs\\", u"\\Docs\\Sub\\", u"\\Docs\\Sub\\", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log belongs to the whole process and keeps the reports of earlier cases, so a case
        // is judged by whether the count grew during its own set-up.
        const size_t faultsBefore = dialogFaultReports();
        // The exclusions follow the rule of the filters: blanks around an entry are dropped, and
        // an entry counts once a "|" closes it. Two of the three pieces are therefore kept, and
        // "left out" is not.
        OpenFileDlgBase dialog(c.open, nullptr, c.title, c.filter, c.filterIndex, c.start, c.defaultFolder, nullptr,
                               c.allFiles, u" \\Docs\\a.txt |\\Docs\\b.txt|left out", c.folderMode);
        EXPECT_EQ(ofdText(dialog.title()), c.wantTitle);
        std::vector<std::u16string> names;
        for (const CString& name : dialog.filterNames())
            names.push_back(ofdText(name));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(dialog.filterIndex(), c.wantIndex);
        EXPECT_EQ(ofdText(dialog.defaultFolder()), c.wantDefault);
        EXPECT_EQ(ofdText(dialog.startFolder()), c.wantStart);
        EXPECT_EQ(ofdText(dialog.currentFolder()), c.wantCurrent);
        ASSERT_EQ(dialog.exclusions().size(), 2u);
        EXPECT_EQ(ofdText(dialog.exclusions()[0]), u"\\Docs\\a.txt");
        EXPECT_EQ(dialogFaultReports() > faultsBefore, c.faultReported);
    }
}

TEST_F(OpenFileDialogTest, RunsEndWithThePathTheUserChose)
{
    enum Answer { NONE, YES, NO };
    const std::u16string longName(261 - 6, u'x');  // "\Docs\" + name: 261 characters
    // A refused answer leaves the dialog open, so such rows expect IDCANCEL, which a later step
    // sends. In "Sub/b" the slash turns into a backslash and the extension is added, giving
    // \Docs\Sub\b.txt. Opening a name that climbs out of the folder gets the same warning as a
    // missing file.
    const struct {
        const char* what;
        bool open;
        int folderMode;
        const char16_t* filter;
        const char16_t* start;
        std::u16string typed;
        bool enterKey;
        Answer answer;  // the "Rewrite?" question is asked and answered so
        INT_PTR result;
        const char16_t* path;  // getPath after an accepted run
        std::vector<std::u16string> warnings;
    } cases[] = {
            {"save: the extension is added", false, 0, nullptr, u"\\Docs", u"new", false, NONE, IDOK,
             u"\\Docs\\new.txt", {}},
            {"save: Enter accepts", false, 0, nullptr, u"\\Docs", u"new", true, NONE, IDOK, u"\\Docs\\new.txt", {}},
            {"save over a file: Yes", false, 0, nullptr, u"\\Docs", u"report", false, YES, IDOK,
             u"\\Docs\\report.txt", {}},
            {"save over a file: No keeps the dialog", false, 0, nullptr, u"\\Docs", u"REPORT.TXT", false, NO,
             IDCANCEL, nullptr, {}},
            {"save over a folder asks too", false, 0, u"All (*.*)|", u"\\Docs", u"Sub", false, YES, IDOK,
             u"\\Docs\\Sub", {}},
            {"save with a forbidden character", false, 0, nullptr, u"\\Docs", u"a<b", false, NONE, IDCANCEL,
             nullptr, {u"Can't create file. Please, don't use symbols <>\"?*|"}},
            {"save: a 261-character path", false, 0, u"All (*.*)|", u"\\Docs", longName, false, NONE, IDCANCEL,
             nullptr, {u"Can't create file. Please, don't use symbols <>\"?*|"}},
            {"save: a name leaving the folder passes to the caller", false, 0, nullptr, u"\\Docs", u"..\\x", false,
             NONE, IDOK, u"\\Docs\\..\\x.txt", {}},
            {"save: a subfolder in the name", false, 0, nullptr, u"\\Docs", u"Sub/b", false, NONE, IDOK,
             u"\\Docs\\Sub\\b.txt", {}},
            {"empty name", true, 0, nullptr, u"\\Docs", u"", false, NONE, IDCANCEL, nullptr,
             {u"No file was selected"}},
            {"open an existing file", true, 0, nullptr, u"\\Docs", u"report", true, NONE, IDOK,
             u"\\Docs\\report.txt", {}},
            {"open a missing file", true, 0, nullptr, u"\\Docs", u"missing", false, NONE, IDCANCEL, nullptr,
             {u"There is no such file"}},
            {"open a name leaving the folder", true, 0, nullptr, u"\\Docs\\Sub", u"..\\..\\etc\\passwd", false,
             NONE, IDCANCEL, nullptr, {u"There is no such file"}},
            {"open a job kept only locked", true, 0, u"Jobs (*.tjf)|", u"\\Docs", u"Job.tjf", false, NONE, IDOK,
             u"\\Docs\\Job.tjf", {}},
            {"folder mode: the folder itself", true, 2, nullptr, u"\\Docs\\Sub", u"", true, NONE, IDOK,
             u"\\Docs\\Sub\\", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WarningRecorder reporter;
        OpenFileDlgBase dialog(c.open, nullptr, nullptr, c.filter, 0, c.start, u"\\Docs", nullptr, 0, nullptr,
                               c.folderMode);
        std::vector<dlgtest::Script::Step> steps;
        // The steps run inside DoModal and look the window up there, since it does not exist
        // before. Capturing by reference works because the dialog and the row outlive that call.
        steps.push_back([&] {
            HWND box = DialogStack::top();
            HWND edit = GetDlgItem(box, static_cast<int>(kOfdNameEditId));
            SetWindowTextW(edit, c.typed.c_str());
            // The focus decides which control gets the Enter key. Folder mode accepts the folder
            // from the list and not from the name box, so the focus moves there before the key is
            // pressed.
            SetFocus(c.folderMode == 0 ? edit : GetDlgItem(box, static_cast<int>(kOfdFileListId)));
            // The button command is posted rather than sent: a send could not return until the
            // "Rewrite?" box had closed, and the step meant to answer that box would still be
            // waiting behind it.
            if (c.enterKey)
                platform::ui::pressKey(VK_RETURN);
            else
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        if (c.answer != NONE)
            steps.push_back([&] {
                // The question's Yes and No are the box's fourth and fifth buttons.
                HWND box = DialogStack::top();
                EXPECT_TRUE(GetDlgItem(box, static_cast<int>(kBoxTextId)));
                // Button ids count up from the first, so offset 3 is the fourth button. After No
                // the file dialog is on top again.
                PostMessageW(box, WM_COMMAND, kBoxFirstButtonId + (c.answer == YES ? 3 : 4), 0);
            });
        // Refusals do not end the dialog, so without this step DoModal would not return. It is
        // added last, behind the answer to the question.
        if (c.result == IDCANCEL)
            steps.push_back([&] { PostMessageW(DialogStack::top(), WM_COMMAND, IDCANCEL, 0); });
        dlgtest::Script script(std::move(steps));
        const INT_PTR result = dialog.DoModal();
        EXPECT_EQ(result, c.result);
        if (c.path) {
            EXPECT_EQ(ofdText(dialog.getPath()), c.path);
        }
        EXPECT_EQ(reporter.warnings, c.warnings);
    }
}

TEST_F(OpenFileDialogTest, FolderChangesStayInsideTheDeviceRoot)
{
    // A folder beside the root, reachable only through a link in the root.
    const std::filesystem::path sentinel = device_.root().string() + "-sentinel";
    std::filesystem::create_directories(sentinel / "inner");
    std::ofstream(sentinel / "secret.txt") << "s";
    std::filesystem::create_directory_symlink(sentinel, device_.host("Docs/outside"));
    std::filesystem::create_directory_symlink("Sub", device_.host("Docs/inlink"));
    // Taken before the watch is set, because listing and reading the folder would itself raise
    // events.
    const auto before = hostTree(sentinel);
    // Non-blocking, so that the read at the end returns at once with -1 when no event is waiting;
    // a blocking read would hang in just the case where the test should pass.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch also reports opening and listing, which leave bytes and write times as they were
    // and so would not show in the two trees. It covers the folder and its direct entries, not
    // what lies inside "inner".
    ASSERT_GE(inotify_add_watch(watch, sentinel.c_str(), IN_ALL_EVENTS), 0);

    // Folders that exist, nested past the longest device path.
    std::string nested = "Docs/Sub";
    std::u16string tooLong = u"\\Docs\\Sub";
    // Each pass adds a separator and 40 letters: from 9 characters, seven passes give 296 and the
    // eighth 337. The single names stay short, so it is the length of the whole path that has the
    // change refused.
    while (tooLong.size() < 300) {
        nested += "/" + std::string(40, 'n');
        tooLong += u"\\" + std::u16string(40, u'n');
    }
    std::filesystem::create_directories(device_.host(nested));
    const std::u16string deep = [] {
        std::u16string path;
        while (path.size() < 5000)
            path += u"Sub\\";
        return path;
    }();
    const std::u16string climb = [] {
        std::u16string path;
        while (path.size() < 5000)
            path += u"..\\";
        return path + u"Docs";
    }();
    const struct {
        const char* what;
        std::u16string typed;
        const char16_t* current;  // afterwards
    } cases[] = {
            {"one up", u"..", u"\\Docs\\"},
            {"up past the root", u"\\..\\..\\", u"\\"},
            {"a drive", u"C:\\", u"\\Docs\\Sub\\"},
            {"a drive inside", u"\\Docs\\C:", u"\\Docs\\Sub\\"},
            {"a host path", u"/etc", u"\\Docs\\Sub\\"},
            {"a link out of the root", u"\\Docs\\outside", u"\\Docs\\Sub\\"},
            {"through a link out of the root", u"..\\outside\\inner", u"\\Docs\\Sub\\"},
            {"a link inside the root", u"..\\inlink", u"\\Docs\\inlink\\"},
            {"5,000 characters of folders", deep, u"\\Docs\\Sub\\"},
            {"5,000 characters of climbing", climb, u"\\Docs\\"},
            {"existing folders past the longest path", tooLong, u"\\Docs\\Sub\\"},
            {"a forbidden name", u"..\\a*b", u"\\Docs\\Sub\\"},
            {"a file", u"a.txt", u"\\Docs\\Sub\\"},
            {"separator runs and dots, another case", u"\\\\docs//.\\sub\\\\", u"\\docs\\sub\\"},
            {"empty", u"", u"\\Docs\\Sub\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each row, so that an accepted move does not become the next row's
        // starting point.
        OpenFileDlgBase dialog(true, nullptr, nullptr, nullptr, 0, u"\\Docs\\Sub", u"\\Docs", nullptr, 0, nullptr, 0);
        dialog.setCurrentFolder(c.typed);
        EXPECT_EQ(ofdText(dialog.currentFolder()), c.current);
    }
    char events[4096];
    // Read before hostTree goes over the folder again, whose own reading would count as a touch. A
    // positive result is the size of at least one event.
    EXPECT_LT(read(watch, events, sizeof events), 1) << "the folder beside the root was touched";
    close(watch);
    EXPECT_EQ(hostTree(sentinel), before);
    std::error_code ignored;
    std::filesystem::remove_all(sentinel, ignored);
}

TEST_F(OpenFileDialogTest, UpButtonFolderMenuAndMenuItemSizes)
{
    OpenFileDlgBase dialog(true, nullptr, nullptr, nullptr, 0, u"\\Docs\\Sub", u"\\Docs", nullptr, 0, nullptr, 0);
    std::vector<std::u16string> seen;
    bool upEnabledAtRoot = true;
    MEASUREITEMSTRUCT item {ODT_MENU, 0, kOfdMenuDefaultFolder, 0, 0, 0};
    MEASUREITEMSTRUCT separator {ODT_MENU, 0, 0, 0, 0, 0};
    const HINSTANCE module = platform::ui::currentResourceModule();
    // Makes a step that sends the command and notes the folder afterwards. A send returns once the
    // dialog has handled it, so the new folder is already in place. The id is captured by value
    // because the parameter is gone by the time the step runs.
    auto command = [&](UINT id) {
        return [&, id] {
            SendMessageW(DialogStack::top(), WM_COMMAND, id, 0);
            seen.push_back(ofdText(dialog.currentFolder()));
        };
    };
    dlgtest::Script script({
            command(kOfdUpButtonId),
            command(kOfdUpButtonId),
            [&] {
                HWND box = DialogStack::top();
                // Read at the root. The command is then sent straight to the dialog, which a
                // disabled button does not prevent, so the handler itself has to stay at the root.
                upEnabledAtRoot = IsWindowEnabled(GetDlgItem(box, static_cast<int>(kOfdUpButtonId)));
                SendMessageW(box, WM_COMMAND, kOfdUpButtonId, 0);
                seen.push_back(ofdText(dialog.currentFolder()));
            },
            command(kOfdMenuRecentFolder),
            command(kOfdMenuDefaultFolder),
            command(kOfdMenuDocuments),
            command(kOfdMenuDevice),
            [&] {
                HWND box = DialogStack::top();
                SendMessageW(box, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item));
                SendMessageW(box, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&separator));
                PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            },
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::vector<std::u16string> expected = {u"\\Docs\\", u"/", u"/", u"\\Docs\\Sub\\", u"\\Docs\\",
                                                  u"\\My Documents\\", u"\\"};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(upEnabledAtRoot);
    EXPECT_EQ(item.itemWidth, 100u);
    EXPECT_EQ(item.itemHeight, 20u);
    EXPECT_EQ(separator.itemWidth, 10u);
    EXPECT_EQ(separator.itemHeight, 6u);
    EXPECT_EQ(platform::ui::currentResourceModule(), module);
}

// A program started from outside the device has its documents folder there too (its own
// folder, "\\Host" to the device, which lists nothing under that name): the dialog starts on the
// device itself, its folders listed and its path label reading "\\" rather than nothing.
TEST_F(OpenFileDialogTest, StartsOnTheDeviceWhenTheDocumentsFolderIsNotOnIt)
{
    AppFolders::instance().setFilesFolder(AppFolders::instance().getModuleFolder(), 0);
    OpenFileDlgBase dialog(true, nullptr, u"Select a folder", nullptr, 0, u"", u"", u"", 0, nullptr,
                           OpenFileDlgBase::CHOOSE_FOLDER_ONLY_FOLDERS);
    EXPECT_EQ(ofdText(dialog.defaultFolder()), u"\\");
    EXPECT_EQ(ofdText(dialog.currentFolder()), u"\\");
    std::u16string label;
    LRESULT listed = -1;
    dlgtest::Script script({[&] {
        HWND box = DialogStack::top();
        WCHAR text[64] {};
        GetWindowTextW(GetDlgItem(box, static_cast<int>(kOfdPathLabelId)), text, 64);
        label = text;
        listed = SendMessageW(GetDlgItem(box, static_cast<int>(kOfdFileListId)), LVM_GETITEMCOUNT, 0, 0);
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(label, u"\\");
    EXPECT_GE(listed, 2) << "the device's folders, Docs and My Documents among them";
}

// The templates come from the program's own module whatever module is current, and the current
// one is back afterwards, also when the dialog cannot be made.
TEST_F(OpenFileDialogTest, RunsOnTheProgramsResourcesAndPutsTheCurrentModuleBack)
{
    const dlgtest::TestTemplates current("");
    const HINSTANCE currentModule = platform::ui::currentResourceModule();
    HINSTANCE lacking = nullptr;
    {
        const dlgtest::TestTemplates other("");
        lacking = platform::ui::currentResourceModule();
        // Making the second set left its module current, so the first is put back by hand; both
        // cases below start from it and must return to it.
        platform::ui::setCurrentResourceModule(currentModule);
    }
    const struct {
        const char* what;
        HINSTANCE program;
        INT_PTR result;
    } cases[] = {
            {"the program holds the templates", kxToolkitTestResources(), IDCANCEL},
            {"the program lacks them", lacking, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWinApp app;
        app.m_hInstance = c.program;
        OpenFileDlgBase dialog(true, nullptr, nullptr, nullptr, 0, u"\\Docs", u"\\Docs", nullptr, 0, nullptr, 0);
        HINSTANCE during = nullptr;
        std::vector<dlgtest::Script::Step> steps;
        // A result of -1 means that no window was made: DoModal returns without running the
        // dialog, and a cancel step would find nothing to close.
        if (c.result == IDCANCEL) {
            steps.push_back([&] {
                during = platform::ui::currentResourceModule();
                PostMessageW(DialogStack::top(), WM_COMMAND, IDCANCEL, 0);
            });
        }
        dlgtest::Script script(std::move(steps));
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (c.result == IDCANCEL) {
            EXPECT_EQ(during, c.program);
        }
        EXPECT_EQ(platform::ui::currentResourceModule(), currentModule);
    }
}

// The folder picture beside the path label is centred on the label's line on every screen (it
// was drawn at the top of a control taller than the line, above the text).
TEST_F(OpenFileDialogTest, TheFolderPictureSitsOnThePathLabelsLine)
{
    for (auto [width, height] : {std::pair {320, 240}, std::pair {480, 640}, std::pair {640, 480}, std::pair {800, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        uitest::UiDevice device {width, height};
        OpenFileDlgBase dialog(true, nullptr, nullptr, nullptr, 0, u"\\Docs", u"\\Docs", nullptr, 0, nullptr, 0);
        int pictureMiddle = -1;
        int lineMiddle = -2;
        dlgtest::Script script({[&] {
            HWND box = DialogStack::top();
            HWND picture = GetDlgItem(box, static_cast<int>(kOfdFolderIconId));
            HWND label = GetDlgItem(box, static_cast<int>(kOfdPathLabelId));
            BITMAP bitmap {};
            // The picture control is asked for its bitmap because the control can be taller than
            // the image: half the bitmap's height, counted from the control's top, gives the
            // middle of the picture itself.
            GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)), sizeof(bitmap),
                       &bitmap);
            HDC dc = GetDC(label);
            // Text metrics describe the font selected into the device context, so the label's own
            // font goes in before they are read, and the old one is put back before the context is
            // released.
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
            TEXTMETRICW metrics {};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            RECT pictureRect {};
            RECT labelRect {};
            GetWindowRect(picture, &pictureRect);
            GetWindowRect(label, &labelRect);
            pictureMiddle = pictureRect.top + bitmap.bmHeight / 2;
            lineMiddle = labelRect.top + metrics.tmHeight / 2;
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        }});
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // One pixel of difference is allowed because both halves are rounded down: a height of 15
        // gives 7.
        EXPECT_NEAR(pictureMiddle, lineMiddle, 1);
    }
}
