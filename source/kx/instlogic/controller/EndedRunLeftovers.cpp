#include "source/kx/instlogic/controller/EndedRunLeftovers.h"

#include <memory>
#include <vector>

#include "platform/os/process/HandleApi.h"
#include "platform/os/process/OtherProcessApi.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The process id a folder name gives after the prefix: digits only, at most ten; false otherwise.
bool processIdOf(const CString& name, const CString& prefix, std::uint32_t& id)
{
    if (name.GetLength() <= prefix.GetLength() || name.GetLength() > prefix.GetLength() + 10 ||
        name.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    std::uint64_t value = 0;
    for (int i = prefix.GetLength(); i < name.GetLength(); ++i) {
        const WCHAR digit = name[i];
        if (digit < u'0' || digit > u'9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(digit - u'0');
    }
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

// Whether a process of that id runs; one that cannot be asked about counts as running.
bool processRuns(std::uint32_t id)
{
    HANDLE process = OpenProcess(PROCESS_SYNCHRONIZE, FALSE, id);
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    CloseHandle(process);
    return true;
}

// "_kx_tme_<digits>.mte", the names the copy-timing measurement writes.
bool isCopyTimingFileName(const CString& name)
{
    const CString prefix = u"_kx_tme_";
    const CString suffix = u".mte";
    const int digits = name.GetLength() - prefix.GetLength() - suffix.GetLength();
    if (digits < 1 || digits > 10 || name.Left(prefix.GetLength()) != prefix || name.Right(suffix.GetLength()) != suffix)
        return false;
    for (int i = prefix.GetLength(); i < prefix.GetLength() + digits; ++i)
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    return true;
}

}  // namespace

bool removeEndedRunFolders(const std::shared_ptr<HalInterface>& hal, const CString& parent, const CString& prefix,
                           std::uint32_t ownId)
{
    std::vector<CString> ended;
    bool otherRuns = false;
    std::shared_ptr<HalFindEnumerator> entries;
    if (hal->findFirst(parent, entries) && entries) {
        do {
            CString name;
            entries->getName(name);
            std::uint32_t id = 0;
            if (!entries->isDirectory() || entries->isLink() || !processIdOf(name, prefix, id) || id == ownId)
                continue;
            if (processRuns(id))
                otherRuns = true;
            else
                ended.push_back(joinPath(parent, name));
        } while (entries->next());
    }
    entries.reset();
    for (const CString& folder : ended) {
        deleteTree(hal, folder, nullptr);
        if (hal->removeDirectory(folder))
            LogPrintf(u"Removed %s of an ended run", folder.GetString());
        else
            LogPrintf(u"%s of an ended run stays (error %u)", folder.GetString(),
                      static_cast<unsigned>(hal->getLastError()));
    }
    return otherRuns;
}

void removeRecordTemporaries(HalInterface& hal, const CString& installFolder)
{
    for (const char16_t* name : {u"InstalledLog.xml", u"data.xml", u"_install.xml", u"_config.xml"}) {
        const CString temporary = joinPath(installFolder, CString(name) + u".tmp");
        bool isFolder = true;
        if (hal.exists(temporary, &isFolder) && !isFolder && !hal.deleteFile(temporary))
            LogPrintf(u"%s stays (error %u)", temporary.GetString(), static_cast<unsigned>(hal.getLastError()));
    }
}

void removeCopyTimingFiles(const std::shared_ptr<HalInterface>& hal, const CString& baseFolder)
{
    if (baseFolder.IsEmpty() || hasParentPiece(baseFolder))
        return;
    const CString folder = joinPath(baseFolder, u"_kx_tm");
    bool isFolder = false;
    if (!hal->exists(folder, &isFolder) || !isFolder)
        return;
    std::vector<CString> files;
    std::shared_ptr<HalFindEnumerator> entries;
    if (hal->findFirst(folder, entries) && entries) {
        do {
            CString name;
            entries->getName(name);
            if (!entries->isDirectory() && !entries->isLink() && isCopyTimingFileName(name))
                files.push_back(joinPath(folder, name));
        } while (entries->next());
    }
    entries.reset();
    for (const CString& file : files)
        if (!hal->deleteFile(file))
            LogPrintf(u"%s stays (error %u)", file.GetString(), static_cast<unsigned>(hal->getLastError()));
    if (hal->removeDirectory(folder))
        LogPrintf(u"Removed the timing files a stopped run left in %s", folder.GetString());
}
