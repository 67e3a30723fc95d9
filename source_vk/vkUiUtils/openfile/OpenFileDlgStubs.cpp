// Placeholders of the file list's and the rename dialog's operations of the open-file dialog,
// removed as each is written.
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"

// The file list.
void OpenFileDlgBase::rescan() { }
void OpenFileDlgBase::sortEntries(int, bool) { }
void OpenFileDlgBase::fillList() { }
void OpenFileDlgBase::switchView() { }
void OpenFileDlgBase::onHeaderClick(int) { }
void OpenFileDlgBase::onItemChanged(int, UINT, UINT) { }
void OpenFileDlgBase::freeEntries() { entries_.clear(); }
void OpenFileDlgBase::scanFolder(bool) { }
void OpenFileDlgBase::addEntry(const WIN32_FIND_DATAW&, const CString&) { }
void OpenFileDlgBase::setSortArrow(int, bool) { }
int OpenFileDlgBase::findItemOfEntry(const FileEntry*) const { return -1; }

// Rename, new folder and delete.
bool OpenFileDlgBase::renameItem(int, const CString&) { return false; }
std::optional<CString> OpenFileDlgBase::createNewFolder(const CString&, const CString&) { return std::nullopt; }
void OpenFileDlgBase::deleteItem(int) { }
void OpenFileDlgBase::onNewFolder() { }
void OpenFileDlgBase::onRenameCommand() { }
void OpenFileDlgBase::onDeleteCommand() { }
void OpenFileDlgBase::onBeginLabelEdit(int) { }
bool OpenFileDlgBase::onEndLabelEdit(int) { return false; }
