// Placeholders of the rename dialog's operations of the open-file dialog,
// removed as each is written.
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"

// Rename, new folder and delete.
bool OpenFileDlgBase::renameItem(int, const CString&) { return false; }
std::optional<CString> OpenFileDlgBase::createNewFolder(const CString&, const CString&) { return std::nullopt; }
void OpenFileDlgBase::deleteItem(int) { }
void OpenFileDlgBase::onNewFolder() { }
void OpenFileDlgBase::onRenameCommand() { }
void OpenFileDlgBase::onDeleteCommand() { }
void OpenFileDlgBase::onBeginLabelEdit(int) { }
bool OpenFileDlgBase::onEndLabelEdit(int) { return false; }
