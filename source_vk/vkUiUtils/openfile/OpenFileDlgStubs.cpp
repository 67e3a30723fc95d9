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

