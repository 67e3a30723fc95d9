// Where the paths of a package or an action land: folder tokens are expanded for one device access,
// with the owner's base folder standing for the installation folder.
#pragma once

#include <memory>

#include "platform/base/CString.h"

class FileEntryBase;
class HalInterface;
class FolderServices;

class HalPathContext {
public:
    // The folders' service expands the tokens; it is not owned and must outlive the context.
    HalPathContext(FolderServices& folders, std::shared_ptr<HalInterface> hal)
        : folders_(folders), hal_(std::move(hal))
    {
    }
    HalPathContext(const HalPathContext&) = delete;
    HalPathContext& operator=(const HalPathContext&) = delete;

    const std::shared_ptr<HalInterface>& getHal() const { return hal_; }
    const CString& getBaseFolder() const { return baseFolder_; }
    void setBaseFolder(const CString& folder) { baseFolder_ = folder; }

    // Splits at the first "/": "<TARGETDIR>/bin/a.dll" gives "<TARGETDIR>" and "bin/a.dll". False,
    // with both texts untouched, when there is no "/".
    static bool splitFolderToken(const CString& path, CString& token, CString& rest);
    // folder joined with relative, its tokens expanded for the device access; empty text when the
    // expansion fails.
    CString& resolve(CString& path, const CString& folder, const CString& relative) const;
    // The entry's location in the content tree (its top-level folder token and the path below it),
    // resolved as above.
    CString& resolveItemPath(CString& path, const FileEntryBase& entry) const;

private:
    FolderServices& folders_;
    std::shared_ptr<HalInterface> hal_;
    CString baseFolder_;
};
