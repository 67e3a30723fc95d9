// What the update plan, rollback and installer copy tests share: device paths as paths below the
// test device's root, the walk of a feature's folders that the feature removal makes with a
// removal policy, and a damaged payload entry.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/content/FileEntryBase.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/RemovalPolicy.h"

// "\\Program Files\\App" gives "Program Files/App" (ASCII paths only).
inline std::string relativeHostPath(const CString& devicePath)
{
    std::string text;
    for (int i = 0; i < devicePath.GetLength(); ++i)
        text += devicePath[i] == u'\\' ? '/' : static_cast<char>(devicePath[i]);
    return text.substr(text.find_first_not_of('/'));
}

// The feature's top-level "<TARGETDIR>" folder, added when it has none.
inline std::shared_ptr<FileEntryBase> targetFolderOf(Feature& feature)
{
    const int index = feature.findFile(u"<TARGETDIR>");
    if (index >= 0)
        return feature.getFile(index);
    auto folder = FileList::create(u"<TARGETDIR>");
    feature.addFile(folder);
    return folder;
}

// Sub-folders that deleting left empty go, the top-level folder stays; folders whose files were
// moved aside stay for their files' return.
inline void removeFolderWithPolicy(RemovalPolicy& policy, const HalPathContext& context,
                                   const std::shared_ptr<FileEntryBase>& folder, bool topLevel = true)
{
    CString path;
    context.resolveItemPath(path, *folder);
    policy.onFolder(folder, path);
    for (int i = 0; i < folder->getChildCount(); ++i) {
        const auto child = folder->getChild(i);
        if (!child->isFile()) {
            removeFolderWithPolicy(policy, context, child, false);
            continue;
        }
        CString file;
        context.resolveItemPath(file, *child);
        policy.removeFile(child, file);
    }
    if (!topLevel && dynamic_cast<DeleteRemovalPolicy*>(&policy) != nullptr)
        context.getHal()->removeDirectory(path);
}

inline void removeFeatureWithPolicy(RemovalPolicy& policy, const HalPathContext& context, const Feature& feature)
{
    for (int i = 0; i < feature.getFileCount(); ++i)
        removeFolderWithPolicy(policy, context, feature.getFile(i));
}

// Flips one byte in the middle of an entry's stored bytes in the payload file at the root.
inline void damageEntry(const ArchiveDevice& device, const std::string& payload, const char* entry)
{
    PayloadArchive reader(device.hal);
    int error = 0;
    ASSERT_TRUE(reader.open(CString(("\\" + payload).c_str()), error));
    const auto found = reader.getEntry(static_cast<unsigned>(reader.findEntry(CString(entry))));
    std::fstream file(device.host(payload), std::ios::in | std::ios::out | std::ios::binary);
    // Every bit of the byte turned over: a fixed value left the entry whole wherever the byte
    // already held it (one payload in 256, as the stored bytes change with the files' times).
    const auto at = static_cast<std::streamoff>(found.offset + found.storedSize / 2);
    file.seekg(at);
    const int byte = file.get();
    ASSERT_NE(byte, std::char_traits<char>::eof());
    file.seekp(at);
    file.put(static_cast<char>(byte ^ 0xFF));
}
