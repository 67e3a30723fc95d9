// Where the running program lies, and where its log files and the files a user opens are kept.
// One object per process, made on first use from the program's own path.
#pragma once

#include <mutex>

#include "platform/base/CString.h"

class AppFolders {
public:
    static AppFolders& instance();

    // The folders of a program at `programPath` (used by instance() with the running program's
    // path, and by tests). A path without a separator leaves every folder empty.
    explicit AppFolders(const CString& programPath);
    virtual ~AppFolders();
    AppFolders(const AppFolders&) = delete;
    AppFolders& operator=(const AppFolders&) = delete;

    // `which` 1 sets the default folder, any other value the folder in use.
    virtual void setFilesFolder(const CString& path, int which);
    virtual void setLogFolder(const CString& path, int which);
    // Also recomputes the module path and the folders below the module folder.
    virtual void setModuleFolder(const CString& path, int which);
    virtual void resetFilesFolder();

    CString getModulePath() const;    // folder, "/", file name
    CString getModuleFolder() const;  // without trailing separator
    CString getLogFolder() const;
    CString getFilesFolder() const;

private:
    void computeModuleDerived();

    mutable std::mutex lock_;
    CString moduleFileName_;
    CString modulePath_;
    CString moduleFolder_;
    CString logFolder_;
    CString spareFolders_[3];
    CString filesFolder_;
    CString geoidFolder_;
    CString geoFolder_;
    CString defaultFilesFolder_;
    CString defaultLogFolder_;
    CString defaultModuleFolder_;
};
