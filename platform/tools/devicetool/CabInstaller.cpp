/*
 * Runs one CAB installation from its argument list to its exit code. The CAB is copied off the
 * device into a temporary host folder, unpacked there, and its setup document parsed and checked
 * against the unpacked members; only then does the device change, through one FilePlacement. The
 * steps are chained by `ok`, so the first failure skips the rest and its `reason` is what gets
 * printed. `sources` holds pointers into `members`, whose files lie in the temporary folder, so
 * all three must stay alive and unchanged until the files are placed.
 */
#include "platform/tools/devicetool/CabInstaller.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/base/CaseMapping.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/tools/devicetool/CabExtract.h"
#include "platform/tools/devicetool/FilePlacement.h"
#include "platform/tools/devicetool/SetupDocument.h"
#include "platform/tools/devicetool/ToolText.h"

namespace devicetool {
namespace {

// A host folder of its own for the extracted members, removed with the object.
class TempFolder {
public:
    bool create()
    {
        std::error_code ec;
        // mkdtemp overwrites the six X characters in place, so the pattern needs a writable buffer
        // and must end with them.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "kxcab-XXXXXX").string();
        if (ec || !mkdtemp(pattern.data()))
            return false;
        // Set only after the folder exists, so an empty `path_` tells the destructor that there is
        // nothing to remove.
        path_ = pattern;
        return true;
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The CAB path from the arguments: the options the device's installer knows are passed over;
// the rest, joined by blanks, is the path (an unquoted path with blanks comes in pieces).
std::u16string cabPathOf(const std::vector<std::u16string>& args)
{
    std::u16string path;
    bool inPath = false;
    for (const std::u16string& arg : args) {
        // Options count only before the first piece of the path. {"/noui", "\My", "Files\a.cab"}
        // gives "\My Files\a.cab", while a "/silent" after "\My" would become part of the path.
        // With options alone the result is empty, which the caller reports as no CAB named.
        if (!inPath && (equalNoCase(arg, u"/noui") || equalNoCase(arg, u"/silent") || equalNoCase(arg, u"/noaskdest") ||
                        equalNoCase(arg, u"/askdest")))
            continue;
        if (inPath)
            path += u' ';
        path += arg;
        inPath = true;
    }
    return path;
}

// Copies the device's CAB file into the host folder, read through the device's file functions.
bool copyCabOut(const std::u16string& cab, const std::filesystem::path& host, std::string& reason)
{
    HANDLE file = CreateFileW(cab.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = "cannot open the CAB (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::ofstream out(host, std::ios::binary);
    std::vector<char> buffer(64 * 1024);
    bool ok = static_cast<bool>(out);
    // `got` starts at 1 only to enter the loop; a successful read of 0 bytes marks the end of the
    // file. A CAB of 150000 bytes is read as 65536, 65536, 18928 and then 0.
    for (DWORD got = 1; ok && got > 0;) {
        ok = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
             out.write(buffer.data(), got);
    }
    CloseHandle(file);
    // A failed flush also sets the stream's error state, so the `out` in the return below covers
    // bytes that never reached the host disk.
    if (!ok || !out.flush())
        reason = "cannot read the CAB (error " + std::to_string(GetLastError()) + ")";
    return ok && out;
}

// The first member whose name matches without regard to case, or null. The pointer goes into the
// caller's vector and is lost if that vector grows.
const CabMember* findMember(const std::vector<CabMember>& members, std::string_view name)
{
    for (const CabMember& member : members) {
        if (equalsNoCase(member.name, name))
            return &member;
    }
    return nullptr;
}

// Parses the setup document and then checks its paths, so `folders` is fit for use only when this
// returns true. Parse errors get the document's name in front; the path check words its own
// reasons in full.
bool readSetup(const std::vector<CabMember>& members, std::vector<SetupFolder>& folders, std::string& reason)
{
    const CabMember* setup = findMember(members, "_setup.xml");
    if (!setup) {
        reason = "the CAB holds no _setup.xml";
        return false;
    }
    std::ifstream in(setup->file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!parseSetupDocument(bytes, folders, reason)) {
        reason = "_setup.xml: " + reason;
        return false;
    }
    return checkSetupPaths(folders, reason);
}

// Every member a placed file needs, looked up before anything changes on the device.
bool findSources(const std::vector<SetupFolder>& folders, const std::vector<CabMember>& members,
                 std::vector<const CabMember*>& sources, std::string& reason)
{
    for (const SetupFolder& folder : folders) {
        for (const SetupFile& file : folder.files) {
            // apply() takes the sources by position, so this must pass over exactly the entries
            // that apply() does not place.
            if (file.remove)
                continue;
            const std::string name = toUtf8(file.source.empty() ? file.name : file.source);
            const CabMember* member = findMember(members, name);
            if (!member) {
                reason = "the CAB holds no member \"" + name + "\"";
                return false;
            }
            sources.push_back(member);
        }
    }
    return true;
}

// The file whose deletion an uninstaller CAB uses to say that its work is finished.
bool isCompletionSignal(const SetupFile& file)
{
    return file.remove && equalNoCase(file.name, u"kx_uninst_done.txt");
}

// Places and deletes the files of the document in its order. The deletion of a completion signal
// is left to the caller (`signals`), so that it happens only once everything else is done.
bool apply(const std::vector<SetupFolder>& folders, const std::vector<const CabMember*>& sources,
           FilePlacement& placement, std::vector<std::u16string>& signals, std::string& reason)
{
    // Index of the next unused source. With the files A (place), B (delete), C (place), `sources`
    // is {A, C}: B leaves `next` at 1 and C takes sources[1]. A completion signal is a deletion
    // too, so skipping it keeps the count in step.
    size_t next = 0;
    for (const SetupFolder& folder : folders) {
        bool placesFiles = false;
        for (const SetupFile& file : folder.files)
            placesFiles = placesFiles || !file.remove;
        // Placing a file needs its folder even when the document has no MakeDir, but a folder that
        // only has deletions is not created for them.
        if ((folder.make || placesFiles) && !placement.makeFolder(folder.path, reason))
            return false;
        for (const SetupFile& file : folder.files) {
            const std::u16string target = folder.path + u'\\' + file.name;
            if (isCompletionSignal(file)) {
                signals.push_back(target);
                continue;
            }
            const bool ok = file.remove ? placement.remove(target, reason)
                                        : placement.place(sources[next++]->file, target, reason);
            if (!ok)
                return false;
        }
        // Comes after the folder's files, as the deletions among them may be what empties it. A
        // false return leaves earlier changes standing for the caller to roll back.
        if (folder.remove && !placement.removeFolderIfEmpty(folder.path, reason))
            return false;
    }
    return true;
}

}  // namespace

int runCabInstaller(const std::vector<std::u16string>& args)
{
    const std::u16string cab = cabPathOf(args);
    std::string reason;
    TempFolder temp;
    std::vector<CabMember> members;
    std::vector<SetupFolder> folders;
    std::vector<const CabMember*> sources;
    bool ok = !cab.empty();
    if (!ok)
        reason = "no CAB named";
    if (ok && !temp.create()) {
        reason = "cannot make a temporary folder";
        ok = false;
    }
    // When no temporary folder was made this is a bare relative name, but `ok` is false by then
    // and it is never opened.
    const std::filesystem::path copy = temp.path() / "package.cab";
    ok = ok && copyCabOut(cab, copy, reason);
    ok = ok && extractCab(copy, temp.path(), members, reason);
    ok = ok && readSetup(members, folders, reason) && findSources(folders, members, sources, reason);
    FilePlacement placement;
    std::vector<std::u16string> signals;
    ok = ok && apply(folders, sources, placement, signals, reason);
    if (!ok) {
        // Undone before the message and the return, so the device is back in its former state when
        // the exit code appears.
        placement.rollback();
        std::fprintf(stderr, "wceload: %s: %s\n", toUtf8(cab).c_str(), reason.c_str());
        return 1;
    }
    // The commit must come first: a watcher may act as soon as the signal file vanishes, and by
    // then the files kept aside should be dropped. From here on nothing can be rolled back, and
    // the signal deletions do not affect the exit code.
    placement.commit();
    for (const std::u16string& signal : signals)
        DeleteFileW(signal.c_str());
    return 0;
}

}  // namespace devicetool
