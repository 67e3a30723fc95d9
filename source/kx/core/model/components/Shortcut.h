// A shortcut that a feature makes on the target: a file named Name in the start-menu programs
// folder or on the desktop (below FolderName), pointing at LinkedTo (which may hold folder tokens).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

// Where a shortcut goes ("MenuPrograms" / "Desktop").
constexpr int SHORTCUT_DESKTOP = 0;
constexpr int SHORTCUT_MENU_PROGRAMS = 1;

class Shortcut : public std::enable_shared_from_this<Shortcut> {
public:
    int getLinkPos() const { return linkPos_; }
    void setLinkPos(int position) { linkPos_ = position; }
    const CString& getName() const { return name_; }
    // False for an empty text; the name keeps its spelling when the text differs only in case.
    bool setName(const CString& name);
    const CString& getLinkedTo() const { return linkedTo_; }
    void setLinkedTo(const CString& target) { linkedTo_ = target; }
    const CString& getFolderName() const { return folderName_; }
    void setFolderName(const CString& folder) { folderName_ = folder; }
    const CString& getIconPath() const { return iconPath_; }
    void setIconPath(const CString& path) { iconPath_ = path; }
    std::int32_t getIconIndex() const { return iconIndex_; }
    void setIconIndex(std::int32_t index) { iconIndex_ = index; }

    std::shared_ptr<Shortcut> clone() const { return std::make_shared<Shortcut>(*this); }

private:
    int linkPos_ = SHORTCUT_DESKTOP;
    CString name_;
    CString linkedTo_;
    CString folderName_;
    CString iconPath_;
    std::int32_t iconIndex_ = 0;
};

// "MenuPrograms" for 1, "Desktop" otherwise; reading gives 1 only for "MenuPrograms" (without
// regard to case).
CString shortcutLinkPosName(int position);
int shortcutLinkPosFromName(const CString& name);
