/*
 * Reads, writes, copies and hashes files through device accesses, and probes or creates folders
 * there. Whole-file reading takes the content in one call, and the line reader builds on it.
 * Copying between accesses and hashing run in chunks through HalFile, whose destructor closes the
 * files on early returns, while the other functions hold raw handles and close them by hand.
 */
#include "source/kx/core/hal/HalFileHelpers.h"

#include <algorithm>
#include <string>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

constexpr DWORD kCopyChunk = 8192;
constexpr DWORD kDigestChunk = 16384;
// One read reports at most this many bytes, so a larger file cannot be read whole in one read.
constexpr std::uint64_t kMaxWholeRead = 0x7FFFFFFFull;
constexpr DWORD kCreateAlwaysWrite = 72;
constexpr const char16_t* kRevisionText = u"166337";

}  // namespace

bool readWholeFile(const std::shared_ptr<HalInterface>& hal, std::vector<std::uint8_t>& bytes, const CString& path)
{
    bytes.clear();
    if (!hal)
        return false;
    std::uint64_t size = 0;
    // The limit is checked before anything is allocated for the file.
    if (!hal->getFileSize(path, size) || size == 0 || size > kMaxWholeRead)
        return false;
    const HalFileHandle file = hal->openForRead(path);
    if (file == HAL_NO_FILE)
        return false;
    bytes.resize(static_cast<size_t>(size));
    const std::int32_t got = hal->read(file, bytes.data(), static_cast<DWORD>(size));
    hal->closeFile(file);
    // A file that shrank after the size query yields fewer bytes; the partial content is dropped,
    // so false comes with an empty vector.
    if (got < 0 || static_cast<std::uint64_t>(got) != size) {
        bytes.clear();
        return false;
    }
    return true;
}

bool readTextLines(const std::shared_ptr<HalInterface>& hal, const CString& path, std::uint64_t maxBytes,
                   std::vector<std::string>& lines, bool* lastCut)
{
    lines.clear();
    std::uint64_t size = 0;
    std::vector<std::uint8_t> bytes;
    // The size is tested before the read so that an oversized file is not loaded. An empty file
    // fails inside readWholeFile, so the text below holds at least one byte and back() is valid.
    if (!hal || !hal->getFileSize(path, size) || size > maxBytes || !readWholeFile(hal, bytes, path))
        return false;
    const std::string text(bytes.begin(), bytes.end());
    // "a", CR, LF, LF, "b" gives the lines "a", "" and "b", with lastCut true. A final LF adds no
    // empty line, because start then equals the text size and the loop ends.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    if (lastCut)
        *lastCut = text.back() != '\n';
    return true;
}

bool writeWholeFile(const std::shared_ptr<HalInterface>& hal, const std::vector<std::uint8_t>& bytes,
                    const CString& path)
{
    // The written count comes back as a signed 32-bit number, so a larger buffer could not be
    // confirmed.
    if (!hal || bytes.size() > 0x7FFFFFFFu)
        return false;
    const HalFileHandle file = hal->openForWrite(path);
    if (file == HAL_NO_FILE)
        return false;
    std::int32_t written = 0;
    if (!bytes.empty())
        written = hal->write(file, bytes.data(), static_cast<DWORD>(bytes.size()));
    // Closed before the outcome is judged, so the handle is given back after a failed write too.
    // The test for a negative count must precede the cast to size_t, which would turn -1 into a
    // huge number.
    const bool closed = hal->closeFile(file);
    return closed && written >= 0 && static_cast<size_t>(written) == bytes.size();
}

// The whole 64-bit size is copied; the loop ends with failure on any short read or write, so a
// source that shrinks or fails underway never passes for a complete copy.
bool copyFileBetweenHals(const std::shared_ptr<HalInterface>& sourceHal, const CString& sourcePath,
                         const std::shared_ptr<HalInterface>& targetHal, const CString& targetPath)
{
    if (!sourceHal || !targetHal)
        return false;
    // This compares the objects, not the devices: two separate accesses to one device still go
    // through the chunk loop.
    if (sourceHal == targetHal)
        return sourceHal->copyFile(sourcePath, targetPath, false);
    // The size is taken before the target is opened: when both paths name one file, the target's
    // open empties it, and the copy then ends short instead of passing for complete.
    HalFile source;
    HalFile target;
    std::uint64_t remaining = 0;
    if (!source.openForRead(sourceHal, sourcePath) || !source.getSize64(remaining) ||
        !target.openForWrite(targetHal, targetPath))
        return false;
    std::vector<std::uint8_t> buffer(kCopyChunk);
    while (remaining > 0) {
        // A file of 20000 bytes is asked for as 8192, 8192 and 3616.
        const auto ask = static_cast<DWORD>(std::min<std::uint64_t>(remaining, kCopyChunk));
        const std::int32_t got = source.read(buffer.data(), ask);
        if (got <= 0 || static_cast<DWORD>(got) != ask)
            return false;
        if (target.write(buffer.data(), ask) != got)
            return false;
        remaining -= ask;
    }
    source.close();
    // Closed explicitly because the destructor would discard the result, and a failed close must
    // fail the copy.
    return target.close();
}

CString computeFileDigest(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    HalFile file;
    // An empty access needs no test of its own, since HalFile refuses it.
    if (!file.openForRead(hal, path))
        return CString();
    std::uint64_t remaining = 0;
    if (!file.getSize64(remaining))
        return CString();
    std::vector<std::uint8_t> buffer(kDigestChunk);
    Sha1 sha1;
    // An empty file skips the loop and yields the digest of no data, not empty text.
    while (remaining > 0) {
        const auto ask = static_cast<DWORD>(std::min<std::uint64_t>(remaining, kDigestChunk));
        const std::int32_t got = file.read(buffer.data(), ask);
        // Unlike in the copy, a short read is accepted: its bytes are hashed and the rest is asked
        // for again. Getting 0 bytes before the recorded size is reached gives no digest.
        if (got <= 0)
            return CString();
        sha1.update(buffer.data(), static_cast<unsigned>(got));
        remaining -= std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(got));
    }
    return CString(sha1.hexDigest(20));
}

bool isFolderWritable(const std::shared_ptr<HalInterface>& hal, const CString& folder)
{
    if (!hal)
        return false;
    const CString probe = joinPath(folder, u"testInstaller");
    const HalFileHandle file = hal->openFileWithFlags(probe, kCreateAlwaysWrite, nullptr);
    if (file == HAL_NO_FILE)
        return false;
    // Closed first, since a platform may refuse to delete an open file. The answer rests on the
    // open alone; the result of the deletion is not looked at.
    hal->closeFile(file);
    hal->deleteFile(probe);
    return true;
}

bool createDirectoryRec(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    return hal && createDirectoryRec(*hal, path);
}

bool createDirectoryRec(HalInterface& hal, const CString& path)
{
    std::vector<CString> prefixes;
    pathPrefixes(path, prefixes);
    CString last;
    // Walked from the back so that parents come before their children, as createDirectory makes
    // one level only.
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
        last = *it;
        if (!hal.exists(last, nullptr) && !hal.createDirectory(last))
            break;
    }
    // The loop passes over an existing entry of either kind, so the last level is asked again: a
    // file standing there gives false.
    bool isFolder = false;
    return hal.exists(last, &isFolder) && isFolder;
}

std::vector<CString> missingFolders(HalInterface& hal, const CString& folder)
{
    std::vector<CString> missing;
    CString path = folder;
    while (!path.IsEmpty() && !hal.exists(path, nullptr)) {
        missing.push_back(path);
        const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
        // With only "\A" present, "\A\B\C" lists "\A\B\C" and "\A\B", then stops. A cut of 0 or -1
        // leaves no parent to test, so the path becomes empty and ends the loop.
        path = cut <= 0 ? CString() : path.Left(cut);
    }
    return missing;
}

int getInstallerRevisionNumber()
{
    int value = 0;
    // Builds the number digit by digit (1, 16, 166 and so on) and stops at the terminator.
    for (const char16_t* p = kRevisionText; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    return value;
}
