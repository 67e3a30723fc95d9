// The open-file dialog's file list: scanning the current folder into entries, ordering them, and
// showing them in list or report view with sizes, types, times and the sort arrow.
#include <set>

#include "platform/ui/shell/ShellUiApi.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/openfile/FolderScan.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The view button shows the view a press switches to.
constexpr ScreenIdTriple kListViewButtonBitmap {13661, 15665, 13665};
constexpr ScreenIdTriple kReportViewButtonBitmap {13660, 15664, 13664};
// Contents and header texts, the last column growing to the client width.
constexpr UINT kReportColumnFit = kFitMeasureContents | kFitHeaderWidths | kFitGrowToClient;

// The title is the untranslated text; switchView translates it each time it inserts the columns.
struct ReportColumn {
    const WCHAR* title;
    int format;
};
// The position in this table is the column number, so the order must agree with kColumnSize,
// kColumnType and kColumnModified, and with the indexes of sortState_.ascending. setSortArrow
// repeats the right alignment of the size column.
constexpr ReportColumn kReportColumns[kFileListColumns] = {
        {u"Name", LVCFMT_LEFT}, {u"Size", LVCFMT_RIGHT}, {u"Type", LVCFMT_LEFT}, {u"Modified", LVCFMT_LEFT}};

// With SHGFI_USEFILEATTRIBUTES the shell works from the name and the given attributes and does not
// open the file. A failed query gives an empty text.
CString shellTypeNameOf(const CString& path, DWORD attributes)
{
    SHFILEINFOW info {};
    if (!SHGetFileInfoW(path.GetString(), attributes, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        return CString();
    return fixedBufferText(info.szTypeName);
}

}  // namespace

void OpenFileDlgBase::freeEntries()
{
    // The items point at the entries: they go first, so that no notification reads a freed entry.
    if (fileList_.GetSafeHwnd())
        fileList_.DeleteAllItems();
    // This pointer refers to one of the entries and would dangle once they are cleared. As a
    // result no selection is restored after a rescan.
    rememberedEntry_ = nullptr;
    entries_.clear();
}

void OpenFileDlgBase::rescan()
{
    freeEntries();
    // addEntry asks the cache for an icon index during the scan, so the cache gets its list first.
    iconCache_.setListCtrl(&fileList_);
    scanFolder(true);
    if (folderMode_ != CHOOSE_FOLDER_ONLY_FOLDERS)
        scanFolder(false);
    // Sorted once, after both passes, by the column and direction last chosen, so the order
    // carries over to the next folder.
    sortEntries(sortState_.column, sortState_.ascending[static_cast<size_t>(sortState_.column)]);
}

void OpenFileDlgBase::scanFolder(bool folderPass)
{
    std::set<CString> listed;
    // The folder pass starts with an empty set. The file pass starts with the folders' names, in
    // the lower-case form the scan compares with.
    for (const auto& entry : entries_)
        listed.insert(lowerCaseName(entry->nameText()));
    scanFolderPass({currentFolder_, currentPattern_}, folderPass, listWithPlatform, listed,
                   [this](const WIN32_FIND_DATAW& found, const CString& path) {
                       // addEntry returns nothing, so a growing vector is the sign that the entry
                       // was listed. An excluded file answers false, and its name stays out of the
                       // set.
                       const size_t before = entries_.size();
                       addEntry(found, path);
                       return entries_.size() > before;
                   });
}

void OpenFileDlgBase::addEntry(const WIN32_FIND_DATAW& found, const CString& fullPath)
{
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The whole path has to match, so a bare file name excludes nothing. Folders are exempt.
        for (const auto& excluded : exclusions_) {
            if (excluded == fullPath)
                return;
        }
    }
    const int image = iconCache_.getIconIndex(fullPath, false);
    const CString typeName = shellTypeNameOf(fullPath, found.dwFileAttributes);
    // A missing type name is only noted; the entry is listed with an empty type.
    if (typeName.IsEmpty())
        DBGCHK("open-file dialog: no type name for a listed entry");
    // Each entry has its own allocation, so its address stays the same when the vector grows or is
    // sorted. The list items and rememberedEntry_ depend on that.
    entries_.push_back(std::make_unique<FileEntry>(found, typeName, image));
}

void OpenFileDlgBase::sortEntries(int column, bool ascending)
{
    sortFileEntries(entries_, column, ascending);
}

// Rebuilds the items from entries_ without scanning, so sorting and switching views can call it on
// its own.
void OpenFileDlgBase::fillList()
{
    if (!fileList_.GetSafeHwnd())
        return;
    const bool report = viewMode_ == FileViewMode::Report;
    fileList_.DeleteAllItems();
    int row = 0;
    for (const auto& entry : entries_) {
        LVITEMW item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = row;
        item.pszText = entry->name;
        item.iImage = entry->image;
        // The item borrows the entry, which stays owned by entries_; items must be deleted before
        // their entry is freed.
        item.lParam = reinterpret_cast<LPARAM>(entry.get());
        const int at = fileList_.InsertItem(&item);
        if (at < 0)
            continue;
        ++row;
        if (!report)
            continue;
        // A folder's size cell stays blank.
        if (!entry->isFolder())
            fileList_.SetItemText(at, kColumnSize, formatFileSize(entry->size()).GetString());
        fileList_.SetItemText(at, kColumnType, entry->typeName);
        fileList_.SetItemText(at, kColumnModified, formatFileTime(entry->lastWritten).GetString());
    }
    if (report) {
        setSortArrow(sortState_.column, true);
        fileList_.fitColumns(kReportColumnFit, -1, -1);
    } else {
        fileList_.SetColumnWidth(0, LVSCW_AUTOSIZE);
    }
    if (viewButton_.GetSafeHwnd())
        viewButton_.loadBitmap(static_cast<int>(pickForScreenType(report ? kReportViewButtonBitmap : kListViewButtonBitmap)));
    if (!rememberedEntry_)
        return;
    // Finds the remembered entry at its new row after a sort or a change of view. Selecting it
    // notifies onItemChanged, which puts a file's name back into the box.
    const int item = findItemOfEntry(rememberedEntry_);
    if (item < 0)
        return;
    fileList_.SetFocus();
    fileList_.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    fileList_.EnsureVisible(item, FALSE);
}

void OpenFileDlgBase::switchView()
{
    viewMode_ = viewMode_ == FileViewMode::List ? FileViewMode::Report : FileViewMode::List;
    if (!fileList_.GetSafeHwnd())
        return;
    // Read before the items are deleted. The entries themselves survive the switch, so the pointer
    // still holds when fillList looks for it. Without a focused and selected item the entry
    // remembered earlier is kept.
    const int chosen = fileList_.GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
    if (chosen >= 0)
        rememberedEntry_ = reinterpret_cast<const FileEntry*>(fileList_.GetItemData(chosen));
    fileList_.DeleteAllItems();
    if (viewMode_ == FileViewMode::List) {
        // Column 0 is deleted repeatedly because the others move up; the loop also ends when a
        // deletion fails, so it cannot spin forever.
        while (fileList_.header().GetSafeHwnd() && fileList_.header().GetItemCount() > 0
               && fileList_.DeleteColumn(0)) {
        }
        fileList_.ModifyStyle(LVS_TYPEMASK, LVS_LIST | LVS_NOCOLUMNHEADER);
    } else {
        // LVS_NOCOLUMNHEADER was set for the list view and must be cleared, or the report would
        // have no header to click.
        fileList_.ModifyStyle(LVS_TYPEMASK | LVS_NOCOLUMNHEADER, LVS_REPORT);
        for (int column = 0; column < kFileListColumns; ++column) {
            const ReportColumn& c = kReportColumns[column];
            fileList_.InsertColumn(column, xlateText(c.title).GetString(), c.format);
        }
        fileList_.header().setButtonStyle(true);
    }
    fillList();
}

void OpenFileDlgBase::onHeaderClick(int column)
{
    if (column < 0 || column >= kFileListColumns) {
        DBGCHK("open-file dialog: a click on a column the list does not have");
        return;
    }
    // Each column keeps its own direction. If Name was ascending, a second click makes it
    // descending; a click on Size then uses Size's stored direction, and going back to Name finds
    // it still descending.
    auto& ascending = sortState_.ascending;
    if (column == sortState_.column) {
        ascending[static_cast<size_t>(column)] = !ascending[static_cast<size_t>(column)];
    } else {
        // The old column loses its arrow while sortState_ still names it; fillList draws the new
        // one.
        if (sortState_.column < kFileListColumns)
            setSortArrow(sortState_.column, false);
        sortState_.column = column;
    }
    sortEntries(column, ascending[static_cast<size_t>(column)]);
    fillList();
}

void OpenFileDlgBase::setSortArrow(int column, bool show)
{
    if (column < 0 || column >= kFileListColumns) {
        DBGCHK("open-file dialog: a sort arrow for a column the list does not have");
        return;
    }
    CZelHeaderCtrl& header = fileList_.header();
    // In list view the columns are gone, so there is nothing to mark.
    if (!header.GetSafeHwnd() || column >= header.GetItemCount())
        return;
    const bool withImage = show && fileList_.attachSortArrows();
    HDITEMW item {};
    item.mask = HDI_FORMAT | (withImage ? HDI_IMAGE : 0);
    // Setting HDI_FORMAT replaces the whole format, so text and alignment flags are given again
    // each time. Leaving out HDF_IMAGE is what removes an arrow.
    item.fmt = HDF_STRING | (column == kColumnSize ? HDF_RIGHT : HDF_LEFT) | (withImage ? HDF_IMAGE : 0);
    item.iImage = sortState_.ascending[static_cast<size_t>(column)] ? 1 : 0;
    header.SetItem(column, &item);
}

void OpenFileDlgBase::onItemChanged(int item, UINT oldState, UINT newState)
{
    // Only a change of the selected bit counts: from 0 to LVIS_SELECTED passes, a mere move of the
    // focus does not. A negative item stands for no single row and has no entry to read.
    if (((oldState ^ newState) & LVIS_SELECTED) == 0 || item < 0)
        return;
    const auto* entry = reinterpret_cast<const FileEntry*>(fileList_.GetItemData(item));
    // Selecting a folder leaves the name box alone, so a typed name survives browsing.
    if (!entry || entry->isFolder())
        return;
    fileName_ = entry->nameText();
    if (GetSafeHwnd())
        UpdateData(FALSE);
}

int OpenFileDlgBase::findItemOfEntry(const FileEntry* entry) const
{
    const int count = fileList_.GetItemCount();
    for (int item = 0; item < count; ++item) {
        // Compares addresses, not names, so the row is found whatever the current order is.
        if (reinterpret_cast<const FileEntry*>(fileList_.GetItemData(item)) == entry)
            return item;
    }
    return -1;
}
