// Renaming, creating and deleting entries of the listed folder. The names come from the user:
// each path is the current folder joined with the name, the platform keeps it inside the device
// root, and a path past the device's path length is refused before the platform sees it.
#include <algorithm>
#include <memory>

#include "platform/os/files/FileApi.h"
#include "source_vk/vkUiUtils/openfile/CNameInputDlg.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/MessageReporter.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The longest device path, without its terminating zero.
constexpr int kLongestDevicePath = MAX_PATH - 1;
// The numbered names a new folder tries after its base name: "New Folder (2)" to "(998)".
constexpr long kLastFolderNumber = 998;

void showWarning(const WCHAR* text)
{
    getMessageReporter()->showWarning(xlateText(text));
}

bool fitsDevicePath(const CString& path)
{
    if (path.GetLength() <= kLongestDevicePath)
        return true;
    LogPrintf(u"Open-file dialog: the path %s is longer than %d characters", path.GetString(), kLongestDevicePath);
    return false;
}

bool createFolder(const CString& path)
{
    if (!fitsDevicePath(path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return CreateDirectoryW(path.GetString(), nullptr) != FALSE;
}

}  // namespace

bool OpenFileDlgBase::renameItem(int index, const CString& caption)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return false;
    FileEntry& entry = *entries_[static_cast<size_t>(index)];
    const CString oldPath = currentFolder_ + entry.nameText();
    CString name = entry.nameText();
    {
        auto dialog = std::make_unique<CNameInputDlg>(this, name, caption);
        if (dialog->DoModal() != IDOK)
            return false;
    }
    if (name.IsEmpty()) {
        showWarning(u"You should type a filename.");
        return false;
    }
    const CString newPath = currentFolder_ + name;
    if (newPath == oldPath)
        return true;
    const bool moved = fitsDevicePath(oldPath) && fitsDevicePath(newPath)
                       && MoveFileW(oldPath.GetString(), newPath.GetString());
    if (moved) {
        fileList_.SetItemText(index, 0, name.GetString());
        const int length = std::min(name.GetLength(), static_cast<int>(std::size(entry.name)) - 1);
        std::copy_n(name.GetString(), length, entry.name);
        entry.name[length] = u'\0';
    } else {
        LogPrintf(u"Open-file dialog: %s could not be renamed to %s (error %u)", oldPath.GetString(),
                  newPath.GetString(), GetLastError());
        showWarning(u"Cannot rename folder.");
    }
    fileList_.SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    return moved;
}

std::optional<CString> OpenFileDlgBase::createNewFolder(const CString& folder, const CString& baseName)
{
    if (createFolder(folder + baseName))
        return baseName;
    DWORD error = GetLastError();
    for (long number = 2; number <= kLastFolderNumber && error == ERROR_ALREADY_EXISTS; ++number) {
        CString name;
        name.Format(u"%s (%ld)", baseName.GetString(), number);
        if (createFolder(folder + name))
            return name;
        error = GetLastError();
    }
    LogPrintf(u"Open-file dialog: no new folder %s in %s (error %u)", baseName.GetString(), folder.GetString(),
              error);
    return std::nullopt;
}

void OpenFileDlgBase::onNewFolder()
{
    const CString baseName = folderMode_ != CHOOSE_FILE && !fileName_.IsEmpty() ? fileName_ : CString(u"New Folder");
    const std::optional<CString> created = createNewFolder(currentFolder_, baseName);
    if (!created) {
        showWarning(u"Cannot create new folder.");
        return;
    }
    const bool suspend = fileList_.GetSafeHwnd() && fileList_.IsWindowVisible();
    if (suspend)
        fileList_.SendMessage(WM_SETREDRAW, FALSE, 0);
    rescan();
    fillList();
    int index = -1;
    for (int item = 0; item < fileList_.GetItemCount(); ++item) {
        if (fileList_.GetItemText(item, 0) == *created) {
            index = item;
            break;
        }
    }
    if (index >= 0) {
        fileList_.SetFocus();
        fileList_.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        fileList_.EnsureVisible(index, FALSE);
        if (renameItem(index, *created)) {
            openItem(entries_[static_cast<size_t>(index)]->nameText());
        } else {
            // Only the empty folder made here goes: whatever was put into it meanwhile stays.
            const CString path = currentFolder_ + *created;
            if (!RemoveDirectoryW(path.GetString()))
                LogPrintf(u"Open-file dialog: the new folder %s stays (error %u)", path.GetString(), GetLastError());
        }
    }
    rescan();
    fillList();
    if (suspend)
        fileList_.SendMessage(WM_SETREDRAW, TRUE, 0);
    fileList_.Invalidate(TRUE);
}

void OpenFileDlgBase::deleteItem(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    const FileEntry& entry = *entries_[static_cast<size_t>(index)];
    const CString path = currentFolder_ + entry.nameText();
    // What was listed decides: a folder goes with what is below it (a link found in its place, or
    // inside it, goes as a link), a file alone.
    const bool removed = entry.isFolder() ? removePathTree(path) : DeleteFileW(path.GetString()) != FALSE;
    if (!removed)
        LogPrintf(u"Open-file dialog: %s was not deleted (error %u)", path.GetString(), GetLastError());
}

void OpenFileDlgBase::onRenameCommand()
{
    renameItem(selectedItem(), CString());
}

void OpenFileDlgBase::onDeleteCommand()
{
    for (int item = fileList_.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = fileList_.GetNextItem(item, LVNI_SELECTED))
        deleteItem(item);
    refresh();
}

void OpenFileDlgBase::onBeginLabelEdit(int)
{
    // The label is never edited in place: the rename dialog runs once this notification is over.
    PostMessage(WM_COMMAND, kFileListRename, 0);
}

bool OpenFileDlgBase::onEndLabelEdit(int)
{
    return false;
}
