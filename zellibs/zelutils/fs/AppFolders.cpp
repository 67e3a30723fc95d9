/*
 * Splits the running program's path into folder and file name and keeps the folders that follow
 * from it under one mutex. The first call of instance() builds the object; the constructor starts
 * the log and files folders off at the program's folder and records the same values as defaults.
 * Getters return copies made under lock_, so a caller holds no reference into text that another
 * thread may replace. A new default files folder takes effect only when resetFilesFolder() copies
 * it over the one in use.
 */
#include "zellibs/zelutils/fs/AppFolders.h"

#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/FileFunctions.h"

namespace {

// The running program's path as the device reports it, at most MAX_PATH units.
CString runningProgramPath()
{
    WCHAR buffer[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 1);
    // A path that does not fit makes the call report the full buffer size, MAX_PATH + 1, which
    // would count the terminator as text.
    if (length > MAX_PATH)
        length = MAX_PATH;
    return CString(buffer, static_cast<int>(length));
}

}  // namespace

AppFolders& AppFolders::instance()
{
    static AppFolders folders(runningProgramPath());
    return folders;
}

AppFolders::AppFolders(const CString& programPath)
{
    const int separator = findLastSeparator(programPath);
    if (separator < 0)
        return;
    moduleFolder_ = programPath.Left(separator);
    moduleFileName_ = programPath.Mid(separator + 1);
    computeModuleDerived();
    logFolder_ = moduleFolder_;
    for (CString& spare : spareFolders_)
        spare = moduleFolder_;
    filesFolder_ = moduleFolder_;
    defaultFilesFolder_ = filesFolder_;
    defaultLogFolder_ = logFolder_;
    defaultModuleFolder_ = moduleFolder_;
}

AppFolders::~AppFolders() = default;

void AppFolders::computeModuleDerived()
{
    // setModuleFolder() calls this with lock_ held, and the mutex is not recursive, so nothing
    // here may lock it or call a getter.
    modulePath_ = moduleFolder_ + u"/" + moduleFileName_;
    geoidFolder_ = moduleFolder_ + u"/geoids";
    geoFolder_ = moduleFolder_ + u"/geo";
}

void AppFolders::setFilesFolder(const CString& path, int which)
{
    std::lock_guard<std::mutex> guard(lock_);
    (which == 1 ? defaultFilesFolder_ : filesFolder_) = path;
}

void AppFolders::setLogFolder(const CString& path, int which)
{
    std::lock_guard<std::mutex> guard(lock_);
    (which == 1 ? defaultLogFolder_ : logFolder_) = path;
}

void AppFolders::setModuleFolder(const CString& path, int which)
{
    std::lock_guard<std::mutex> guard(lock_);
    (which == 1 ? defaultModuleFolder_ : moduleFolder_) = path;
    computeModuleDerived();
}

void AppFolders::resetFilesFolder()
{
    std::lock_guard<std::mutex> guard(lock_);
    filesFolder_ = defaultFilesFolder_;
}

CString AppFolders::getModulePath() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return modulePath_;
}

CString AppFolders::getModuleFolder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return moduleFolder_;
}

CString AppFolders::getLogFolder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return logFolder_;
}

CString AppFolders::getFilesFolder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return filesFolder_;
}
