// The open-file dialog's file list as the dialog runs it: which entries a folder shows in which
// order, the report view's texts, header clicks and sort arrows, the view switch, the selection,
// the list's menu, and entries that outlive the items pointing at them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/ui/controls/HeaderApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using Texts = std::vector<std::u16string>;

// The list's parent: passes notifications on to the list, and shows each to the test first.
class NotifyHost : public CWnd {
public:
    // May be empty, in which case messages just go on to the base class. A test that captures its
    // locals by reference has to clear it before they go out of scope, because the host and the
    // list live until the fixture's destructor and can still send notifications then.
    std::function<void(const NMHDR&)> onNotify;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The test sees the header before the base class handles the message, so it observes the
        // state the list's own handler is about to meet. A notification without a header is not
        // shown to the test, since the callback takes a reference.
        if (message == WM_NOTIFY && onNotify && lParam)
            onNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The day is one of March 2026. The moment is converted to the file clock because last_write_time
// takes that clock, whose epoch need not be the system clock's.
std::filesystem::file_time_type utcTime(int day, int hour, int minute)
{
    using namespace std::chrono;
    const sys_seconds moment = sys_days {year {2026} / March / day} + hours {hour} + minutes {minute};
    return file_clock::from_sys(moment);
}

// A dialog whose file list is shown in a host window of the test, on a device one hour east of
// UTC; the dialog itself stays without a window.
class FileListDialog : public ::testing::Test {
protected:
    FileListDialog()
    {
        // A bias is what is added to local time to get UTC, so -60 puts local time an hour ahead:
        // 11:30 UTC is shown as 12:30 PM.
        device_.profile("[Screen]\nWidth=480\nHeight=640\n[TimeZone]\nBias=-60\n");
        device_.mkdir("dir");
        uitest::registerTestClass(u"KxFileListHost");
        // Subclassing ties the raw window to host_, so that its messages reach
        // NotifyHost::WindowProc and from there onNotify.
        host_.SubclassWindow(CreateWindowExW(0, u"KxFileListHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400,
                                             nullptr, nullptr, nullptr, nullptr));
    }
    ~FileListDialog() override
    {
        // The dialog goes first, while the parent window of its list still exists. Destroying the
        // host destroys its child windows too, so in the other order the list window would vanish
        // under a dialog that still lives.
        dialog_.reset();
        host_.DestroyWindow();
    }

    // Entries must be on the device before this call, as it scans the folder itself. It may be
    // called again in one test: the new dialog is built first, then the assignment destroys the
    // old one. A failed ASSERT returns from this helper only, and the calling test goes on.
    void open(const char16_t* filter, int folderMode = OpenFileDlgBase::CHOOSE_FILE, const char16_t* exclusions = nullptr)
    {
        dialog_ = std::make_unique<OpenFileDlgBase>(true, nullptr, nullptr, filter, 0, u"\\dir", u"\\dir", nullptr, 0,
                                                    exclusions, folderMode);
        ASSERT_EQ(dialog_->currentFolder(), CString(u"\\dir\\"));
        // The dialog has no window that would bring a list control with it, so the control is
        // created here, in list view. One switchView therefore leads to the report view.
        ASSERT_TRUE(list().Create(WS_CHILD | WS_VISIBLE | LVS_LIST | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                  RECT {0, 0, 380, 380}, &host_, kOfdFileListId));
        // The order matters: rescan collects the entries and fillList makes items of them. Tests
        // that refresh the list repeat the same pair.
        dialog_->rescan();
        dialog_->fillList();
    }
    CFileListCtrl& list() { return dialog_->fileList(); }
    Texts column(int subItem)
    {
        Texts texts;
        for (int i = 0; i < list().GetItemCount(); ++i)
            texts.emplace_back(list().GetItemText(i, subItem).GetString());
        return texts;
    }
    // Compares the shown names exactly, case included, and answers -1 for a name that is not
    // listed. Indexes change with sorting and refilling, so tests look an item up again rather
    // than keep its number.
    int itemNamed(const char16_t* name)
    {
        const Texts names = column(0);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The header's format and image of the column.
    std::pair<int, int> headerItem(int column)
    {
        // The structure starts zeroed, so a failed GetItem yields {0, 0} besides the reported
        // failure. The image number means something only when the format has HDF_IMAGE.
        HDITEMW item {};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        EXPECT_TRUE(list().header().GetItem(column, &item));
        return {item.fmt, item.iImage};
    }
    void selectItem(int item)
    {
        // An index of -1 would address every item of a list view, so a name that was not found has
        // to stop here.
        ASSERT_GE(item, 0);
        list().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Searches from the start for an item that is focused and selected at once; -1 means there is
    // none.
    int chosenItem() { return list().GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED); }

    // Members are destroyed in reverse order, so the device, declared first, outlasts the theme,
    // the host and the dialog that work on it.
    uitest::UiDevice device_;
    uitest::SavedTheme theme_;
    NotifyHost host_;
    std::unique_ptr<OpenFileDlgBase> dialog_;
};

TEST_F(FileListDialog, ListsTheEntriesTheRulesAllowInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::vector<std::string> hidden;  // made hidden, then system, in turn
        const char16_t* filter;
        int folderMode;
        // Full paths separated by bars, with blanks around a path ignored: " \dir\c.txt " still
        // hides c.txt. A folder named here stays listed, as F does in the case below.
        const char16_t* exclusions;
        Texts listed;
    } cases[] = {
            {"job folder hidden", {"Job1", "Data"}, {"Job1.tjf"}, {}, u"Jobs (*.tjf)|", 0, nullptr,
             {u"Data", u"Job1.tjf"}},
            {"job folder shown for backups", {"Job1", "Data"}, {"Job1.tjf"}, {}, u"Jobs (*.tjf;*.bak)|", 0, nullptr,
             {u"Data", u"Job1", u"Job1.tjf"}},
            {"folder of a locked job", {"Job3", "Other"}, {"JOB3.locked"}, {}, u"Text (*.txt)|", 0, nullptr,
             {u"Other"}},
            {"locked job alone", {}, {"Job2.tjf.Locked"}, {}, u"Jobs (*.tjf)|", 0, nullptr, {u"Job2.tjf"}},
            {"locked job beside its job", {}, {"Job2.tjf", "Job2.tjf.Locked"}, {}, u"Jobs (*.tjf)|", 0, nullptr,
             {u"Job2.tjf"}},
            {"locked companions only for an exact-case .tjf mask", {}, {"Job4.tjf.Locked", "a.TJF"}, {},
             u"Jobs (*.TJF)|", 0, nullptr, {u"a.TJF"}},
            {"locked job beside its job in other case", {}, {"job2.TJF", "Job2.tjf.Locked"}, {}, u"Jobs (*.tjf)|", 0,
             nullptr, {u"job2.TJF"}},
            {"hidden and system", {"Shown", "Secret"}, {"a.txt", "h.txt", "s.txt"}, {"Secret", "h.txt", "s.txt"},
             u"Text (*.txt)|", 0, nullptr, {u"Shown", u"a.txt"}},
            {"masks cut at semicolons", {}, {"a.txt", "b.CSV", "c.doc"}, {}, u"Tables ( *.txt ; *.csv ;)|", 0, nullptr,
             {u"a.txt", u"b.CSV"}},
            {"whole extension, not a prefix", {}, {"a.tjf", "b.tjfx", "c.tjf.zip"}, {}, u"Jobs (*.tjf)|", 0, nullptr,
             {u"a.tjf"}},
            {"two-part extension", {}, {"a.tjf.zip", "b.zip", "c.tjf"}, {}, u"Packed (*.tjf.zip)|", 0, nullptr,
             {u"a.tjf.zip"}},
            {"all files", {"F"}, {"b.txt", "noext", "a.dat"}, {}, u"All (*.*)|", 0, nullptr,
             {u"F", u"a.dat", u"b.txt", u"noext"}},
            {"files excluded by full path, folders never", {"F"}, {"a.txt", "b.txt", "c.txt"}, {}, u"Text (*.txt)|", 0,
             u"\\dir\\b.txt|\\dir\\F| \\dir\\c.txt |", {u"F", u"a.txt"}},
            {"folder mode 1 lists files", {"F"}, {"a.txt"}, {}, u"Text (*.txt)|", 1, nullptr, {u"F", u"a.txt"}},
            {"folder mode 2 lists folders only", {"G", "F"}, {"a.txt"}, {}, u"Text (*.txt)|", 2, nullptr,
             {u"F", u"G"}},
            {"no pattern lists no files", {"F"}, {"a.txt"}, {}, u"Nothing|", 0, nullptr, {u"F"}},
            {"empty folder", {}, {}, {}, u"Text (*.txt)|", 0, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder; otherwise files of the case before would show up
        // in its list.
        std::filesystem::remove_all(device_.host("dir"));
        device_.mkdir("dir");
        for (const auto& folder : c.folders)
            device_.mkdir("dir/" + folder);
        for (const auto& file : c.files)
            device_.write("dir/" + file, "x");
        for (size_t i = 0; i < c.hidden.size(); ++i) {
            const CString path = CString(u"\\dir\\") + CString(c.hidden[i].c_str());
            // The index picks the attribute: with {"Secret", "h.txt", "s.txt"}, Secret (0) becomes
            // hidden, h.txt (1) system and s.txt (2) hidden again. Either attribute alone must
            // keep an entry out, be it a file or a folder.
            ASSERT_TRUE(SetFileAttributesW(path.GetString(), i % 2 ? FILE_ATTRIBUTE_SYSTEM : FILE_ATTRIBUTE_HIDDEN));
        }
        open(c.filter, c.folderMode, c.exclusions);
        EXPECT_EQ(column(0), c.listed);
        // One image per type name; a folder without entries makes no image list at all.
        std::set<std::u16string> types;
        // Counting distinct type names gives the expected number of images: F, a.dat, b.txt and
        // noext need one for each different type name among them, however many entries share it.
        for (const auto& entry : dialog_->entries()) {
            types.insert(entry->typeName);
            EXPECT_GE(entry->image, 0);
        }
        const int images = dialog_->iconCache().imageList() ? dialog_->iconCache().imageList()->GetImageCount() : 0;
        EXPECT_EQ(images, static_cast<int>(types.size()));
        // Each case has a dialog and a list of its own, so an image list found here cannot be a
        // leftover of the case before.
        EXPECT_EQ(list().GetImageList(LVSIL_SMALL) != nullptr, !types.empty());
    }
}

// Each row's picture keeps clear rows above and below its icon, so that the icons of rows one under
// the other stand apart (on this screen the 64-pixel icons touched from row to row).
TEST_F(FileListDialog, IconsKeepClearOfTheRowsAboveAndBelow)
{
    device_.mkdir("dir/Folder");
    device_.write("dir/a.txt", "x");
    open(u"Text (*.txt)|");
    ASSERT_EQ(column(0), (Texts {u"Folder", u"a.txt"}));
    CImageList* images = dialog_->iconCache().imageList();
    ASSERT_NE(images, nullptr);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images->GetSafeHandle(), &width, &height));
    // One image for the folder type and one for the text type, which is why the loop below knows
    // both indexes.
    ASSERT_EQ(images->GetImageCount(), 2);
    for (int image = 0; image < 2; ++image) {
        SCOPED_TRACE(image);
        uitest::Canvas canvas(width, height);
        ASSERT_TRUE(ImageList_Draw(images->GetSafeHandle(), image, canvas.dc(), 0, 0, ILD_NORMAL));
        // Rows of one colour, the corner's, counted from the edge inwards.
        auto clearRows = [&](int from, int step) {
            // The colour at the left end of the starting row stands for the background. Counting
            // stops at the first row with a pixel of another colour, so an icon whose topmost
            // pixel is in row 3 gives 3, and a picture of one colour gives its full height. A step
            // of -1 walks up from the bottom row.
            const COLORREF edge = canvas.at(0, from);
            int rows = 0;
            for (int y = from; y >= 0 && y < height; y += step, ++rows) {
                for (int x = 0; x < width; ++x) {
                    if (canvas.at(x, y) != edge)
                        return rows;
                }
            }
            return rows;
        };
        // Three rows at each end leave at least six between two icons whose pictures adjoin.
        EXPECT_GE(clearRows(0, 1), 3);
        EXPECT_GE(clearRows(height - 1, -1), 3);
    }
}

TEST_F(FileListDialog, ReportViewShowsSizesTypesAndLocalTimes)
{
    device_.mkdir("dir/Sub");
    device_.write("dir/k1024.bin", std::string(1024, 'x'));
    device_.write("dir/k1025.bin", std::string(1025, 'x'));
    device_.write("dir/huge.bin", "");
    // 5 GB does not fit in 32 bits, so the size text has to come from both halves of the size.
    // Resizing gives the length without writing the data.
    std::filesystem::resize_file(device_.host("dir/huge.bin"), 5ull << 30);  // sparse
    // Times are set after the contents, since writing a file would stamp it with the current time.
    std::filesystem::last_write_time(device_.host("dir/k1024.bin"), utcTime(1, 23, 5));
    std::filesystem::last_write_time(device_.host("dir/k1025.bin"), utcTime(2, 11, 30));
    std::filesystem::last_write_time(device_.host("dir/huge.bin"), utcTime(2, 12, 0));
    std::filesystem::last_write_time(device_.host("dir/Sub"), utcTime(3, 0, 0));
    open(u"Binary (*.bin)|");
    dialog_->switchView();

    EXPECT_EQ(column(0), (Texts {u"Sub", u"huge.bin", u"k1024.bin", u"k1025.bin"}));
    // Up to 1024 the size is given in bytes, above that in whole kilobytes rounded down: 1025 /
    // 1024 is 1 KB, and 5 * 2^30 / 1024 is 5242880 KB. A folder has no size text.
    EXPECT_EQ(column(1), (Texts {u"", u"5242880 KB", u"1024 Bytes", u"1 KB"}));
    EXPECT_EQ(column(2), (Texts {u"Folder", u"BIN File", u"BIN File", u"BIN File"}));
    // One hour is added to the UTC times set above. For k1024.bin this crosses midnight: March 1,
    // 23:05 becomes March 2, 12:05 AM.
    EXPECT_EQ(column(3),
              (Texts {u"03/03/26 1:00 AM", u"03/02/26 1:00 PM", u"03/02/26 12:05 AM", u"03/02/26 12:30 PM"}));
}

TEST_F(FileListDialog, HeaderClicksSortWithoutRescanAndMoveTheArrow)
{
    device_.mkdir("dir/alpha");
    device_.mkdir("dir/Zed");
    device_.write("dir/a.txt", std::string(300, 'a'));
    device_.write("dir/b.txt", std::string(10, 'b'));
    device_.write("dir/c.txt", std::string(20, 'c'));
    // The times and sizes are chosen so that sorting by them differs from sorting by name: b, c, a
    // from oldest to newest and also from smallest to largest. The folders get times too, as they
    // are sorted among themselves.
    std::filesystem::last_write_time(device_.host("dir/alpha"), utcTime(1, 8, 0));
    std::filesystem::last_write_time(device_.host("dir/Zed"), utcTime(2, 8, 0));
    std::filesystem::last_write_time(device_.host("dir/b.txt"), utcTime(1, 9, 0));
    std::filesystem::last_write_time(device_.host("dir/c.txt"), utcTime(2, 9, 0));
    std::filesystem::last_write_time(device_.host("dir/a.txt"), utcTime(3, 9, 0));
    open(u"Text (*.txt)|");
    dialog_->switchView();
    EXPECT_EQ(column(0), (Texts {u"alpha", u"Zed", u"a.txt", u"b.txt", u"c.txt"}));
    // The file appears in none of the expected orders below, so a click that read the folder again
    // would fail the test.
    device_.write("dir/d.txt", "new");  // a click re-sorts what was scanned

    constexpr int arrow = HDF_STRING | HDF_IMAGE;
    // The clicks act on one dialog in turn, so each row depends on those before it. Clicking the
    // column already sorted by reverses it, while coming from another column uses the direction
    // the clicked one had last: Name is still ascending from the start, and Modified returns as
    // descending. For Modified, ascending means newest first, hence a (day 3), c (day 2), b (day
    // 1). Folders stay above files either way.
    const struct {
        int click;
        Texts order;
        int arrowImage;  // 1 ascending, 0 descending
    } steps[] = {
            {kColumnModified, {u"Zed", u"alpha", u"a.txt", u"c.txt", u"b.txt"}, 1},
            {kColumnModified, {u"alpha", u"Zed", u"b.txt", u"c.txt", u"a.txt"}, 0},
            {kColumnSize, {u"alpha", u"Zed", u"b.txt", u"c.txt", u"a.txt"}, 1},
            {kColumnSize, {u"Zed", u"alpha", u"a.txt", u"c.txt", u"b.txt"}, 0},
            {kColumnType, {u"alpha", u"Zed", u"a.txt", u"b.txt", u"c.txt"}, 1},
            {kColumnName, {u"alpha", u"Zed", u"a.txt", u"b.txt", u"c.txt"}, 1},
            {kColumnName, {u"Zed", u"alpha", u"c.txt", u"b.txt", u"a.txt"}, 0},
            {kColumnModified, {u"alpha", u"Zed", u"b.txt", u"c.txt", u"a.txt"}, 0},  // keeps its direction
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "click on " << step.click);
        dialog_->onHeaderClick(step.click);
        EXPECT_EQ(column(0), step.order);
        // All columns are checked after each click, because the column sorted by before must also
        // lose its arrow.
        for (int c = 0; c < kFileListColumns; ++c) {
            const auto [format, image] = headerItem(c);
            const int alignment = c == kColumnSize ? HDF_RIGHT : HDF_LEFT;
            if (c == step.click) {
                EXPECT_EQ(format, arrow | alignment);
                EXPECT_EQ(image, step.arrowImage);
            } else {
                EXPECT_EQ(format, HDF_STRING | alignment) << "column " << c;
            }
        }
    }
}

TEST_F(FileListDialog, TheViewSwitchKeepsTheChosenEntry)
{
    device_.mkdir("dir/F");
    device_.write("dir/a.txt", "a");
    device_.write("dir/c.txt", "c");
    open(u"Text (*.txt)|");
    // The view types are values of a two-bit field, not separate flags: LVS_LIST is 3 and contains
    // the bit of LVS_REPORT, which is 1. They have to be compared under the mask.
    ASSERT_EQ(list().GetStyle() & LVS_TYPEMASK, LVS_LIST);
    selectItem(itemNamed(u"c.txt"));

    dialog_->switchView();
    EXPECT_EQ(dialog_->viewMode(), FileViewMode::Report);
    EXPECT_EQ(list().GetStyle() & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER), LVS_REPORT);
    EXPECT_TRUE(list().header().GetStyle() & HDS_BUTTONS);
    Texts titles;
    for (int c = 0; c < list().header().GetItemCount(); ++c)
        titles.emplace_back(list().header().getColumnText(c).GetString());
    EXPECT_EQ(titles, (Texts {u"Name", u"Size", u"Type", u"Modified"}));
    EXPECT_EQ(chosenItem(), itemNamed(u"c.txt"));

    selectItem(itemNamed(u"F"));
    dialog_->switchView();
    EXPECT_EQ(list().GetStyle() & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER), LVS_LIST | LVS_NOCOLUMNHEADER);
    // Going back to list view removes the columns, yet the names remain readable as the items' own
    // text.
    EXPECT_EQ(list().header().GetItemCount(), 0);
    EXPECT_EQ(column(0), (Texts {u"F", u"a.txt", u"c.txt"}));
    EXPECT_EQ(chosenItem(), itemNamed(u"F"));

    // A rescan forgets the entry.
    dialog_->rescan();
    dialog_->fillList();
    EXPECT_EQ(chosenItem(), -1);
}

TEST_F(FileListDialog, ASelectedFileNamesTheChoice)
{
    device_.mkdir("dir/F");
    device_.write("dir/a.txt", "a");
    open(u"Text (*.txt)|");
    const int folder = itemNamed(u"F");
    const int file = itemNamed(u"a.txt");
    // The arguments are the item, its old state and its new state. The handler is called directly,
    // so the list's real selection stays untouched and only the transition given here counts.
    dialog_->onItemChanged(file, 0, LVIS_FOCUSED);  // focus alone is no selection change
    EXPECT_EQ(dialog_->fileName(), CString());
    dialog_->onItemChanged(folder, 0, LVIS_SELECTED);
    EXPECT_EQ(dialog_->fileName(), CString());
    dialog_->onItemChanged(file, 0, LVIS_SELECTED);
    EXPECT_EQ(dialog_->fileName(), CString(u"a.txt"));
}

TEST_F(FileListDialog, TheMenuOffersOpenDeleteAndRenameForASelection)
{
    device_.write("dir/a.txt", "a");
    open(u"Text (*.txt)|");
    {
        // Without a selection the menu is never created, so its handle stays null. The scope keeps
        // this menu apart from the one filled below.
        CZelMenu menu;
        list().prepareContextMenu(menu);
        EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
    }
    selectItem(0);
    CZelMenu menu;
    list().prepareContextMenu(menu);
    ASSERT_NE(menu.GetSafeHmenu(), nullptr);
    std::vector<int> ids;
    for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
        const UINT state = menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        // Separators are recorded as -1, so that their position is compared along with the
        // commands.
        ids.push_back(state & MF_SEPARATOR ? -1 : static_cast<int>(menu.GetMenuItemID(i)));
    }
    EXPECT_EQ(ids, (std::vector<int> {kFileListOpen, -1, kFileListDelete, kFileListRename}));

    list().onContextCommand(kFileListRename);
    MSG msg {};
    // The command is posted to the list's parent, not sent, so it waits in the queue until it is
    // taken out here; a sent message would not be found this way.
    ASSERT_TRUE(PeekMessageW(&msg, host_.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), kFileListRename);
}

TEST_F(FileListDialog, EntriesOutliveTheItemsThatPointAtThem)
{
    device_.mkdir("dir/F");
    device_.write("dir/a.txt", "a");
    open(u"Text (*.txt)|");
    int deletions = 0;
    int afterTheEntries = 0;
    // The items point at entries the dialog owns, and the list may still use such a pointer while
    // it deletes an item. Each deletion notice, for one item or for all, therefore has to arrive
    // while the entries still exist.
    host_.onNotify = [&](const NMHDR& header) {
        if (header.code != LVN_DELETEITEM && header.code != LVN_DELETEALLITEMS)
            return;
        ++deletions;
        if (dialog_->entries().empty())
            ++afterTheEntries;
    };
    // The list is already filled at this point, so the rescan has to remove the old items before
    // it drops the entries behind them.
    dialog_->rescan();
    dialog_->fillList();
    dialog_->freeEntries();  // as cancel and destruction do
    // The callback refers to this test's local counters, and the list still has to be torn down by
    // the fixture after they are gone.
    host_.onNotify = nullptr;
    // Without this check the test would also pass if no deletion notice ever came.
    EXPECT_GT(deletions, 0);
    EXPECT_EQ(afterTheEntries, 0) << "an entry went before its item";
}

}  // namespace
