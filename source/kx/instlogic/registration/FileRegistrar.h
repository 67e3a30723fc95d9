// Registers the files of a feature that carry the register flag, and takes them back on removal.
// The device has no component registry of its own, so folders and restored files need nothing and
// every unregistration succeeds; a target that registers components overrides these.
#pragma once

#include "platform/base/CString.h"

class FileEntryBase;

class FileRegistrar {
public:
    virtual ~FileRegistrar() = default;

    virtual void onFolder(const FileEntryBase& node) { (void)node; }
    virtual void onFileRestored(const FileEntryBase& node, const CString& path)
    {
        (void)node;
        (void)path;
    }
    // True when the file at `path` is no longer registered.
    virtual bool unregisterFile(const FileEntryBase& node, const CString& path, int flag)
    {
        (void)node;
        (void)path;
        (void)flag;
        return true;
    }
};
