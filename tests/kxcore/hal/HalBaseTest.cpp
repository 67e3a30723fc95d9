/*
 * Tests what the device access does on top of its primitive operations: caching the detected
 * device type, answering for operations it does not fill, summing files and deleting registry
 * trees. Two LocalHal subclasses override one primitive each, so that the shared logic meets a
 * scripted detection or a registry that refuses keys with sub-keys. Checksums are compared with
 * Python's zlib as an independent reference. The DeviceFixture comes before the hal in each test
 * and holds the files that the hal reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/PeerProgram.h"
#include "kxcore/DeviceFixture.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalRegistry.h"

namespace {

// A local device access whose detection is scripted and counted.
class ScriptedDetectionHal : public LocalHal {
public:
    // The code is written whatever the result, so a failing detection also leaves a value behind.
    // AFailedDetectionReportsNoCode relies on this.
    DetectionResult detectDeviceType(DeviceCode& code, bool) override
    {
        ++detections;
        code = nextCode;
        return nextResult;
    }
    // Tells a cached answer from a repeated detection, which the returned code alone could not do
    // when both are equal.
    int detections = 0;
    DeviceCode nextCode = DeviceCode::Dv71;
    DetectionResult nextResult = DetectionResult::DeviceConnected;
};

// Refuses to delete a key that still has sub-keys, as some registries do, and records the
// order in which keys went.
class RefusingRegistryHal : public LocalHal {
public:
    // If the key cannot be opened, the call falls through to LocalHal, which then decides the
    // answer.
    bool regDeleteKey(HalRegKey root, const CString& path, DWORD view) override
    {
        HalRegKey key = 0;
        if (regOpenKey(root, path, view, 0, key)) {
            CString name, className;
            // Asking for the sub-key at index 0 is enough to learn whether there are any.
            const bool hasSubKeys = regEnumKeys(key, 0, name, className);
            // Closed before either return, so a refusal leaks no handle and the deletion does not
            // meet a key that is still open here.
            regCloseKey(key);
            if (hasSubKeys)
                return false;
        }
        const bool deleted = LocalHal::regDeleteKey(root, path, view);
        if (deleted)
            order.push_back(path.str());
        return deleted;
    }
    // Holds the paths as they were passed, so a key deleted through its opened parent appears by
    // its bare name. Refused attempts are not recorded.
    std::vector<std::u16string> order;
};

// The standard Adler-32 of python3's zlib, with its halves swapped into the program's order.
std::uint32_t pythonAdler32Swapped(const std::filesystem::path& file)
{
    // Adler-32 keeps its plain byte sum in the low half and the running sum of sums in the high
    // half; the expression exchanges them. For "abc" the sums are 0x0127 and 0x024D, so 0x024D0127
    // becomes 0x0127024D.
    const PeerResult python = runPeer({"python3", "-c",
                                       "import zlib,sys; v=zlib.adler32(open(sys.argv[1],'rb').read()); "
                                       "print(((v & 0xFFFF) << 16) | (v >> 16))",
                                       file.string()});
    EXPECT_EQ(python.exitCode, 0) << python.err;
    // When python3 fails, the expectation above has already reported it, and 0 avoids parsing an
    // empty output.
    return python.exitCode == 0 ? static_cast<std::uint32_t>(std::stoul(python.out)) : 0;
}

// The i / 7 term stretches the pattern to 1792 bytes, which does not divide 524288. Successive
// read buffers therefore differ, and one that is repeated or swapped does not pass unnoticed.
std::string patterned(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return data;
}

}  // namespace

TEST(HalBase, DeviceTypeIsDetectedOnceUntilARefresh)
{
    DeviceFixture device;
    ScriptedDetectionHal hal;
    DeviceCode code = DeviceCode::None;
    EXPECT_EQ(hal.getDeviceType(code, false), DetectionResult::DeviceConnected);
    EXPECT_EQ(code, DeviceCode::Dv71);
    // The script changes behind the cache: the next call must still give Dv71, and only the one
    // with the refresh flag may see Mx71.
    hal.nextCode = DeviceCode::Mx71;
    EXPECT_EQ(hal.getDeviceType(code, false), DetectionResult::DeviceConnected);
    EXPECT_EQ(code, DeviceCode::Dv71);
    EXPECT_EQ(hal.detections, 1);
    EXPECT_EQ(hal.getDeviceType(code, true), DetectionResult::DeviceConnected);
    EXPECT_EQ(code, DeviceCode::Mx71);
    EXPECT_EQ(hal.detections, 2);
}

TEST(HalBase, AFailedDetectionReportsNoCode)
{
    DeviceFixture device;
    for (DetectionResult failure : {DetectionResult::DeviceNotFound, DetectionResult::AccessDenied}) {
        ScriptedDetectionHal hal;
        hal.nextResult = failure;
        // Starts at a real code so that None afterwards must have been written by the call.
        DeviceCode code = DeviceCode::Q40;
        EXPECT_EQ(hal.getDeviceType(code, false), failure);
        EXPECT_EQ(code, DeviceCode::None);
        // The code written by the failed detection stays cached with the failure.
        EXPECT_EQ(hal.getDeviceType(code, false), failure);
        EXPECT_EQ(code, DeviceCode::Dv71);
        EXPECT_EQ(hal.detections, 1);
    }
}

TEST(HalBase, DefaultsOfTheOperationsThisSystemDoesNotFill)
{
    DeviceFixture device;
    LocalHal hal;
    // Two entries to begin with, so that an empty list proves the call cleared it. The 7s below
    // serve the same purpose for the numbers.
    std::vector<LockingProcess> processes(2);
    EXPECT_FALSE(hal.getLockingProcesses(u"\\x", processes));
    EXPECT_TRUE(processes.empty());
    DWORD closing = 7, mask = 7;
    EXPECT_FALSE(hal.beginAppClosing(closing));
    EXPECT_EQ(closing, 0u);
    EXPECT_FALSE(hal.getFileAccessRights(u"\\x", mask));
    EXPECT_EQ(mask, 0u);
    EXPECT_FALSE(hal.createSymbolicLink(u"\\a", u"\\b", false));
    EXPECT_FALSE(hal.writeIniKey(u"\\a.ini", u"s", u"k", u"v"));
    EXPECT_TRUE(hal.isDeviceTarget());
    EXPECT_FALSE(hal.needsReconnect(nullptr));
    EXPECT_TRUE(hal.reconnect());
    EXPECT_FALSE(hal.is64bitOS());
    // Here the output keeps its value on failure, unlike the ones above that are reset, so a
    // caller must look at the result first.
    bool active = true;
    EXPECT_FALSE(hal.checkProcessActive(u"x.exe", active));
    EXPECT_TRUE(active);
}

TEST(HalChecksums, MatchPythonsAdler32WithTheHalvesSwapped)
{
    DeviceFixture device;
    // Held by a shared_ptr because HalFile and the file helpers take the access in that form.
    auto hal = std::make_shared<LocalHal>();
    const std::vector<std::pair<std::string, std::string>> files = {
            {"abc.bin", "abc"},
            {"big.bin", patterned(524288 * 2 + 17)},  // crosses the read buffer twice
            {"ff.bin", std::string(100000, '\xFF')},
    };
    std::vector<CString> paths;
    for (const auto& [name, content] : files) {
        device.write("sums/" + name, content);
        paths.push_back(CString(u"\\sums\\") + CString(std::u16string(name.begin(), name.end())));
    }
    std::vector<FileChecksumEntry> entries;
    ASSERT_TRUE(hal->getFilesChecksums(paths, entries));
    ASSERT_EQ(entries.size(), files.size());
    // A fixed value beside the Python comparison: the bytes 97, 98 and 99 added to the initial 1
    // give 295, or 0x0127, and the running sums 98 + 196 + 295 give 589, or 0x024D.
    EXPECT_EQ(entries[0].checksum, 0x0127024Du);
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(entries[i].size, files[i].second.size());
        EXPECT_EQ(entries[i].checksum, pythonAdler32Swapped(device.host("sums/" + files[i].first))) << files[i].first;
    }
}

TEST(HalChecksums, EmptyRangesAndUnreadableFiles)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    device.write("empty.bin", "");
    device.write("short.bin", "12345");
    HalFile file;
    ASSERT_TRUE(file.openForRead(hal, u"\\empty.bin"));
    // The checksum of no bytes, which the archive writer records for an empty entry.
    EXPECT_EQ(computeFileChecksum(*hal, file.handle(), 0, 0), 0x00010000u);
    // Without a file the result is also the checksum of no bytes, even though 100 are asked for.
    EXPECT_EQ(computeFileChecksum(*hal, HAL_NO_FILE, 0, 100), 0x00010000u);
    ASSERT_TRUE(file.openForRead(hal, u"\\short.bin"));
    device.write("part.bin", "345");
    // Offset 2 and length 3 select "345" out of "12345", so the sum must equal that of a file
    // holding just those bytes.
    EXPECT_EQ(computeFileChecksum(*hal, file.handle(), 2, 3), pythonAdler32Swapped(device.host("part.bin")));
    // More bytes asked than the file holds: not a checksum of part of the range.
    EXPECT_EQ(computeFileChecksum(*hal, file.handle(), 2, 10), 0u);
}

TEST(HalChecksums, AnUnopenableFileClearsItsNeighbourAndTheRest)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    for (const char* name : {"1", "2", "4", "5"})
        device.write(std::string("c/") + name, name);
    // The third file was never written. Its failure also clears the entry of the second, and the
    // fourth and fifth stay empty although they exist, so only the first keeps its sum.
    std::vector<CString> paths = {u"\\c\\1", u"\\c\\2", u"\\c\\3", u"\\c\\4", u"\\c\\5"};
    std::vector<FileChecksumEntry> entries;
    // The call still answers true, so callers must look for empty entries to find the files
    // without a checksum.
    ASSERT_TRUE(hal->getFilesChecksums(paths, entries));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].size, 1u);
    EXPECT_NE(entries[0].checksum, 0u);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(entries[i], FileChecksumEntry {}) << i;

    // With no paths the call fails and leaves the caller's list as it was.
    std::vector<FileChecksumEntry> untouched(1, FileChecksumEntry {9, 9});
    EXPECT_FALSE(hal->getFilesChecksums({}, untouched));
    EXPECT_EQ(untouched[0], (FileChecksumEntry {9, 9}));

    // Entries left from an earlier call never pass for checksums of files that were not read.
    std::vector<FileChecksumEntry> first(3, FileChecksumEntry {9, 9});
    // Three old entries become two, one for each path. The first path is missing, so the readable
    // file after it gets no checksum either.
    ASSERT_TRUE(hal->getFilesChecksums({u"\\c\\none", u"\\c\\1"}, first));
    EXPECT_EQ(first, std::vector<FileChecksumEntry>(2));
}

TEST(HalRegistryTree, RefusedDeletionsGoDeepestFirst)
{
    DeviceFixture device;
    RefusingRegistryHal hal;
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\T\\A\\Deep", 0, u"v", 1));
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\T\\B", 0, u"v", 1));
    EXPECT_TRUE(regDeleteKeyTree(hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\T", 0));
    // Software\T is refused while it has sub-keys, and so is A until Deep is gone. Sub-keys are
    // deleted by name through their opened parent, the top key by its full path.
    EXPECT_EQ(hal.order, (std::vector<std::u16string> {u"Deep", u"A", u"B", u"Software\\T"}));
    HalRegKey key = 0;
    EXPECT_FALSE(hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"Software\\T", 0, 0, key));
}

// A key path without a name (empty, or separators only) names the root or the opened key itself:
// it is refused, and nothing below it is touched, whether or not the registry deletes trees at once.
TEST(HalRegistryTree, APathWithoutANameNeverEmptiesItsRoot)
{
    DeviceFixture device;
    LocalHal plain;
    RefusingRegistryHal refusing;
    // The casts give both pointers one type, without which the braced list would have no element
    // type to deduce. Both accesses work on the same device, so the key is written again for the
    // second.
    for (HalInterface* hal : {static_cast<HalInterface*>(&plain), static_cast<HalInterface*>(&refusing)}) {
        ASSERT_TRUE(writeRegistryDwordValue(*hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\Keep\\Inner", 0, u"v", 1));
        HalRegKey software = 0;
        ASSERT_TRUE(hal->regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"Software", 0, 1, software));
        for (const char16_t* path : {u"", u"\\", u"/", u"\\/\\"}) {
            EXPECT_FALSE(regDeleteKeyTree(*hal, HAL_HKEY_LOCAL_MACHINE, path, 0));
            // With an opened key, an empty path would mean Software itself, and emptying it would
            // take Keep along.
            EXPECT_FALSE(regDeleteKeyTree(*hal, software, path, 0));
            DWORD value = 0;
            // Checked after each path, so a failure points to the one that did the damage.
            EXPECT_TRUE(readRegistryDwordValue(*hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\Keep\\Inner", 0, u"v", value));
        }
        // The refused deletions must not have closed the caller's key.
        EXPECT_TRUE(hal->regCloseKey(software));
    }
}
