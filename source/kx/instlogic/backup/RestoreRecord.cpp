/*
 * Keeps two sets of folded device paths, one read from the record file and one gathered during
 * this run. Loading comes first, because it supplies the device access and path that adding needs;
 * clearing deletes the file and empties both sets.
 */
#include "source/kx/instlogic/backup/RestoreRecord.h"

#include <string>
#include <vector>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

constexpr DWORD kAppendFlags = PF_OPEN_ALWAYS | PF_WRITE;
constexpr size_t kMaxRecordBytes = 16 << 20;  // far more than any backup's groups

}  // namespace

CString RestoreRecord::key(const CString& devicePath)
{
    // Slashes and case are evened out so that "D:/Jobs/Job7" and "d:\jobs\job7" count as one
    // group.
    CString folded = devicePath;
    folded.Replace(u'/', u'\\');
    folded.MakeLower();
    return folded;
}

void RestoreRecord::load(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    hal_ = hal;
    path_ = path;
    earlier_.clear();
    added_.clear();
    if (!hal_->exists(path_, nullptr))
        return;
    std::vector<std::string> lines;
    // After a failed read the earlier set stays empty, so no group is taken for the interrupted
    // restore's own work.
    if (!readTextLines(hal_, path_, kMaxRecordBytes, lines)) {
        LogPrintf(u"Restore: the record %s of an interrupted restore cannot be read", path_.GetString());
        return;
    }
    for (const std::string& line : lines) {
        const CString group = utf8ToCString(line);
        if (!group.IsEmpty())
            earlier_.insert(key(group));
    }
    if (!earlier_.empty())
        LogPrintf(u"Restore: an interrupted restore had begun %u group(s)", static_cast<unsigned>(earlier_.size()));
}

bool RestoreRecord::contains(const CString& devicePath) const
{
    return earlier_.count(key(devicePath)) != 0;
}

bool RestoreRecord::add(const CString& devicePath)
{
    if (contains(devicePath) || !added_.insert(key(devicePath)).second)
        return true;  // already in the file
    // The path is written as given, not folded; load folds each line when it reads the file back.
    const std::string line = toUtf8(devicePath) + "\r\n";
    HalFile file;
    // The file is opened, extended and closed for each new group, and a failed close also counts
    // as not written.
    if (!file.open(hal_, path_, kAppendFlags, nullptr) || !file.seekToEnd(nullptr) ||
        file.write(line.data(), static_cast<DWORD>(line.size())) != static_cast<std::int32_t>(line.size()) ||
        !file.close()) {
        LogPrintf(u"Restore: the record %s cannot be written", path_.GetString());
        return false;
    }
    return true;
}

void RestoreRecord::clear()
{
    // Without a preceding load there is no device access, and only the sets are emptied.
    if (hal_ && hal_->exists(path_, nullptr))
        hal_->deleteFile(path_);
    earlier_.clear();
    added_.clear();
}
