// A listing of one folder through a device access (files and folders, not recursive), standing
// on one entry. Made by HalInterface::findFirst; the listing ends when the object goes.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

class HalFindEnumerator {
public:
    virtual ~HalFindEnumerator() = default;
    // Moves to the next entry; false when there is none.
    virtual bool next() = 0;
    // Name of the current entry, without folder.
    virtual void getName(CString& name) = 0;
    virtual std::uint64_t getSize() = 0;
    virtual bool isDirectory() = 0;
    // The entry is a symbolic link (to a file or a folder). Walks that delete never descend into
    // a link: removing it removes only the link, not what it points to.
    virtual bool isLink() { return false; }
};
