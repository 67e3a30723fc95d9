/*
 * Lists a folder in separate passes for folders and files, passing each entry that qualifies to
 * the caller's sink. The search itself is a function handed in, for which listWithPlatform is the
 * one built on the platform's calls. The folder pass leaves out folders that belong to a job file
 * beside them; the file pass runs once per mask and shows a locked job under the job's own name.
 * The lower-case names the sink accepted collect in the caller's set, which keeps a job from
 * appearing a second time through its lock file.
 */
#include "source_vk/vkUiUtils/openfile/FolderScan.h"

#include <algorithm>

#include "source_vk/vkUiUtils/openfile/FileEntry.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

constexpr DWORD kNeverListed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const CString kLockedSuffix = u".Locked";

CString scanFoundName(const WIN32_FIND_DATAW& found)
{
    return fixedBufferText(found.cFileName);
}

bool scanEndsWith(const CString& text, const WCHAR* suffix)
{
    const CString tail(suffix);
    // The comparison minds the case, so a mask piece written "*.TJF" gets no mask for locked jobs.
    return text.GetLength() >= tail.GetLength() && text.Right(tail.GetLength()) == tail;
}

// A found entry the pass may take: not "." or "..", not hidden or system, folder or file as asked.
bool scanPassTakes(const WIN32_FIND_DATAW& found, const CString& name, bool folders)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    if (found.dwFileAttributes & kNeverListed)
        return false;
    return ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders;
}

class FolderPass {
public:
    FolderPass(const FolderScanRequest& request, const FolderLister& lister, std::set<CString>& listed, const ScanSink& sink)
        : request_(request), lister_(lister), sink_(sink), listed_(listed)
    {
    }

    void folders()
    {
        std::vector<WIN32_FIND_DATAW> candidates;
        std::set<CString> names;
        lister_(request_.folder + u"*.*", [&](const WIN32_FIND_DATAW& found) {
            const CString name = scanFoundName(found);
            // Every found name is noted, even of entries the pass rejects, because the job files
            // that mark a job folder are not folders themselves.
            names.insert(lowerCaseName(name));
            if (scanPassTakes(found, name, true))
                candidates.push_back(found);
        });
        const bool showJobFolders = request_.pattern.Find(u".bak") >= 0;
        // Folders are judged only after the listing has ended, since a job file may be found after
        // its folder.
        for (const auto& found : candidates) {
            const CString name = scanFoundName(found);
            if (!showJobFolders && isJobFolder(name, names))
                continue;
            add(found, name);
        }
    }

    void files()
    {
        // A job's own mask comes before its locked one, so an unlocked job is already in the set
        // when its lock file turns up.
        for (const auto& mask : fileScanMasks(request_.pattern)) {
            lister_(request_.folder + mask.mask, [&](const WIN32_FIND_DATAW& found) {
                CString name = scanFoundName(found);
                // The extension is tested again, so a name counts only with the mask's own
                // extension, whatever the lister's wildcard let through.
                if (!scanPassTakes(found, name, false) || !fitsMaskExtension(mask.mask, name))
                    return;
                // "Plan.tjf.Locked" becomes "Plan.tjf" and the mask "*.tjf.Locked" becomes
                // "*.tjf"; the shortened name is then tested like a direct find. "a.txt.Locked"
                // fails there, as "a.txt" is no job.
                if (mask.locked) {
                    // A locked job is listed as the job it locks, which the job's own mask takes:
                    // "...Locked" is no job "..".
                    name = name.Left(name.GetLength() - kLockedSuffix.GetLength());
                    const CString jobMask = mask.mask.Left(mask.mask.GetLength() - kLockedSuffix.GetLength());
                    if (!scanPassTakes(found, name, false) || !fitsMaskExtension(jobMask, name) ||
                        listed_.count(lowerCaseName(name)))
                        return;
                }
                add(found, name);
            });
        }
    }

private:
    void add(const WIN32_FIND_DATAW& found, const CString& name)
    {
        // The sink gets a copy of the record with the listed name in it. Clearing the buffer first
        // removes the rest of a longer name such as ".Locked"; the new name is never longer than
        // the found one, so it fits.
        WIN32_FIND_DATAW entry = found;
        std::fill(std::begin(entry.cFileName), std::end(entry.cFileName), WCHAR(0));
        std::copy(name.GetString(), name.GetString() + name.GetLength(), entry.cFileName);
        // A name the sink turns down stays out of the set and does not block a later find.
        if (sink_(entry, request_.folder + name))
            listed_.insert(lowerCaseName(name));
    }

    const FolderScanRequest& request_;
    const FolderLister& lister_;
    const ScanSink& sink_;
    std::set<CString>& listed_;  // lower-case names
};

}  // namespace

CString lowerCaseName(CString name)
{
    return name.MakeLower();
}

std::vector<ScanMask> fileScanMasks(const CString& pattern)
{
    std::vector<ScanMask> masks;
    int start = 0;
    // "*.tjf;*.bak" gives "*.tjf", "*.tjf.Locked" (marked as locked) and "*.bak". Empty pieces, as
    // after a closing ";", are dropped.
    while (start <= pattern.GetLength()) {
        int end = pattern.Find(u';', start);
        if (end < 0)
            end = pattern.GetLength();
        CString piece = pattern.Mid(start, end - start);
        piece.Trim();
        if (!piece.IsEmpty()) {
            masks.push_back({piece, false});
            if (scanEndsWith(piece, u".tjf"))
                masks.push_back({piece + kLockedSuffix, true});
        }
        start = end + 1;
    }
    return masks;
}

bool fitsMaskExtension(const CString& mask, const CString& fileName)
{
    const CString wanted = getExtension(mask);
    // A mask ending in ".*" takes any file; otherwise the extensions must be equal without regard
    // to case.
    return wanted == u"*" || getExtension(fileName).CompareNoCase(wanted.GetString()) == 0;
}

// The set must hold lower-case names, as only the folder's name is lowered here. "Plan" is a job
// folder beside "plan.tjf" or "plan.locked".
bool isJobFolder(const CString& folderName, const std::set<CString>& lowerCaseNames)
{
    const CString name = lowerCaseName(folderName);
    return lowerCaseNames.count(name + u".tjf") > 0 || lowerCaseNames.count(name + u".locked") > 0;
}

void listWithPlatform(const CString& searchPath, const std::function<void(const WIN32_FIND_DATAW&)>& each)
{
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(searchPath.GetString(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;  // a folder that cannot be searched lists nothing
    // FindFirstFileW has already filled in the first record, so it is passed on before the next
    // one is asked for.
    do {
        each(found);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Use the same `listed` set for the passes of one folder, since names already listed are
// recognised only through it. The pass object holds references to the arguments and ends with this
// call.
void scanFolderPass(const FolderScanRequest& request, bool folderPass, const FolderLister& lister,
                    std::set<CString>& listed, const ScanSink& sink)
{
    FolderPass scan(request, lister, listed, sink);
    if (folderPass)
        scan.folders();
    else
        scan.files();
}
