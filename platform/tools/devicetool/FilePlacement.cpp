/*
 * Changes device files and folders in a way that can be taken back. Each successful step appends a
 * record to `changes_`; rollback() walks the records backwards, and commit() deletes the former
 * files that were kept. Files are swapped by renaming: the new bytes are written beside the
 * target, the old file is moved aside, and the new one takes its name. A file step that fails
 * cleans up after itself and leaves no record. Both commit() and rollback() empty the list, so the
 * destructor undoes only work that saw neither.
 */
#include "platform/tools/devicetool/FilePlacement.h"

#include <unistd.h>

#include <fstream>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/tools/devicetool/ToolText.h"

namespace devicetool {
namespace {

// Reads the last error itself, so it must be called before any other device call can change that
// value.
std::string failure(const char* what, const std::u16string& path)
{
    return std::string(what) + " \"" + toUtf8(path) + "\" (error " + std::to_string(GetLastError()) + ")";
}

// A name beside `path` that belongs to this run.
std::u16string besideName(const std::u16string& path, const char16_t* tag)
{
    // With process id 412 and the tag "old", "\App\a.dll" becomes "\App\a.dll.~old412". It stays
    // in the same folder, so the moves to and from it are plain renames.
    return path + u".~" + tag + fromUtf8(std::to_string(getpid()));
}

bool copyIntoDevice(const std::filesystem::path& source, const std::u16string& target, std::string& reason)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        reason = "cannot read the extracted " + source.filename().string();
        return false;
    }
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = failure("cannot create", target);
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    bool ok = true;
    // The last, short read sets the stream's end and fail flags but still delivers its bytes, so
    // they are written before the loop ends. An empty source gives an empty file.
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const DWORD got = static_cast<DWORD>(in.gcount());
        DWORD written = 0;
        if (got > 0 && (!WriteFile(file, buffer.data(), got, &written, nullptr) || written != got)) {
            reason = failure("cannot write", target);
            ok = false;
        }
    }
    // bad() tells a real read error from the ordinary end of the file, which also leaves the
    // stream in a failed state.
    if (ok && in.bad()) {
        reason = "cannot read the extracted " + source.filename().string();
        ok = false;
    }
    if (ok && !FlushFileBuffers(file)) {
        reason = failure("cannot flush", target);
        ok = false;
    }
    // The file was opened without sharing, so it has to be closed before the partial copy can be
    // deleted.
    CloseHandle(file);
    if (!ok)
        DeleteFileW(target.c_str());
    return ok;
}

}  // namespace

FilePlacement::~FilePlacement()
{
    rollback();
}

bool FilePlacement::makeFolder(const std::u16string& folder, std::string& reason)
{
    for (size_t end = 0; end != std::u16string::npos;) {
        // Starting at `end` + 1 passes the leading backslash. "\Program Files\App" gives "\Program
        // Files" (end 14) and then, with end at npos, the whole path. A trailing or doubled
        // backslash yields a level ending in one, which is skipped.
        end = folder.find(u'\\', end + 1);
        const std::u16string level = folder.substr(0, end);
        if (level.empty() || level.back() == u'\\')
            continue;
        const DWORD attributes = GetFileAttributesW(level.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                SetLastError(ERROR_ALREADY_EXISTS);
                reason = failure("a file stands where the folder goes:", level);
                return false;
            }
            continue;
        }
        if (!CreateDirectoryW(level.c_str(), nullptr)) {
            reason = failure("cannot create the folder", level);
            return false;
        }
        // Recorded level by level, so the levels already made are undone even when a deeper one
        // fails.
        changes_.push_back({Kind::MadeFolder, level, {}});
    }
    return true;
}

// Moves a file out of the way. True with `kept` empty means that there was no file, true with a
// name means that it now lies there. `kept` must come in empty, because the missing-file case does
// not touch it.
bool FilePlacement::keepAside(const std::u16string& target, std::u16string& kept, std::string& reason)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return true;
        reason = failure("cannot reach", target);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The attribute query succeeded, so an error code is set by hand for failure() to report.
        SetLastError(ERROR_ACCESS_DENIED);
        reason = failure("a folder stands where a file goes:", target);
        return false;
    }
    kept = besideName(target, u"old");
    if (!MoveFileW(target.c_str(), kept.c_str())) {
        reason = failure("cannot set aside", target);
        kept.clear();
        return false;
    }
    return true;
}

bool FilePlacement::place(const std::filesystem::path& source, const std::u16string& target, std::string& reason)
{
    const std::u16string fresh = besideName(target, u"new");
    // Copying comes first: a full disk or unreadable source is then found while the old file still
    // stands under its own name.
    if (!copyIntoDevice(source, fresh, reason))
        return false;
    std::u16string kept;
    if (!keepAside(target, kept, reason)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    if (!MoveFileW(fresh.c_str(), target.c_str())) {
        reason = failure("cannot place", target);
        DeleteFileW(fresh.c_str());
        // No record exists yet for this step, so rollback() would not bring the old file back; it
        // is restored here.
        if (!kept.empty())
            MoveFileW(kept.c_str(), target.c_str());
        return false;
    }
    changes_.push_back({Kind::Placed, target, kept});
    return true;
}

bool FilePlacement::remove(const std::u16string& target, std::string& reason)
{
    std::u16string kept;
    if (!keepAside(target, kept, reason))
        return false;
    // The file is only renamed so far; commit() deletes it for good. Without a former file there
    // is nothing to record.
    if (!kept.empty())
        changes_.push_back({Kind::Deleted, target, kept});
    return true;
}

bool FilePlacement::removeFolderIfEmpty(const std::u16string& folder, std::string& reason)
{
    if (RemoveDirectoryW(folder.c_str())) {
        changes_.push_back({Kind::RemovedFolder, folder, {}});
        return true;
    }
    const DWORD error = GetLastError();
    // A folder that holds something or is already gone counts as success, but is not recorded, so
    // rollback() does not create it.
    if (error == ERROR_DIR_NOT_EMPTY || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return true;
    reason = failure("cannot remove the folder", folder);
    return false;
}

void FilePlacement::commit()
{
    for (const Change& change : changes_) {
        if (!change.kept.empty())
            DeleteFileW(change.kept.c_str());
    }
    changes_.clear();
}

void FilePlacement::rollback()
{
    // Newest first matters: a file placed in a folder made by this run has to go before that
    // folder can be removed.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        switch (it->kind) {
        case Kind::MadeFolder:
            RemoveDirectoryW(it->path.c_str());
            break;
        case Kind::Placed:
            // The new file must go first, since MoveFileW does not replace an existing target. The
            // shared code below then restores the former file, if there was one.
            DeleteFileW(it->path.c_str());
            [[fallthrough]];
        case Kind::Deleted:
            if (!it->kept.empty())
                MoveFileW(it->kept.c_str(), it->path.c_str());
            break;
        case Kind::RemovedFolder:
            CreateDirectoryW(it->path.c_str(), nullptr);
            break;
        }
    }
    changes_.clear();
}

}  // namespace devicetool
