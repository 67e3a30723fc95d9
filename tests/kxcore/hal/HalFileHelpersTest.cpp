/*
 * Tests the helpers built on the device access: reading, writing and copying whole files, digests,
 * folder creation, deleting and measuring trees, and the naming of storage roots. A DeviceFixture
 * sets up the tree, the helpers see it through a LocalHal with device paths, and the outcome is
 * checked on the host's side. ShortReadHal cuts reads short to show that partial data does not
 * pass for a result, and RecordingProgress turns the callbacks of a walk into text whose order can
 * be compared. The last tests map paths to their storage root and format byte counts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "common/PeerProgram.h"
#include "kxcore/DeviceFixture.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalStorage.h"

namespace {

// The digest sha1sum gives, in upper case.
std::string sha1sumOf(const std::filesystem::path& file)
{
    const PeerResult sha1sum = runPeer({"sha1sum", file.string()});
    EXPECT_EQ(sha1sum.exitCode, 0) << sha1sum.err;
    // sha1sum prints the digest, then spaces and the file name, so the text up to the first space
    // is the digest.
    std::string digest = sha1sum.out.substr(0, sha1sum.out.find(' '));
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return digest;
}

// Fits only the ASCII paths of these tests, since each UTF-16 unit is cut down to one char.
std::string narrow(const CString& text)
{
    return std::string(text.str().begin(), text.str().end());
}

// A device access whose reads of one file stop early, as a failing medium would.
class ShortReadHal : public LocalHal {
public:
    std::int32_t read(HalFileHandle file, void* buffer, DWORD count) override
    {
        // With readsLeft at 1 the first read is real and each later one returns failWith. The
        // count belongs to the object and not to a file, so a test needs a new access for each
        // attempt.
        if (readsLeft-- <= 0)
            return failWith;
        return LocalHal::read(file, buffer, count);
    }
    int readsLeft = 1;
    // 0 looks like the end of the file and -1 like a read error. Both come while data is still
    // outstanding.
    std::int32_t failWith = 0;
};

class RecordingProgress : public HalWalkProgress {
public:
    // The text forms are "begin 2", "1 /T/a.txt" and "end", so one comparison checks totals,
    // numbering and order together.
    void begin(std::uint64_t total) override { events.push_back("begin " + std::to_string(total)); }
    void onFile(const CString& path, std::uint64_t number) override
    {
        events.push_back(std::to_string(number) + " " + narrow(path));
    }
    void end() override { events.push_back("end"); }
    std::vector<std::string> events;
};

}  // namespace

TEST(HalFileHelpers, WholeFilesReadAndWrite)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    std::vector<std::uint8_t> bytes {1, 2, 3};
    EXPECT_TRUE(writeWholeFile(hal, bytes, u"\\whole.bin"));
    // The old byte must disappear: the content replaces what the vector held and is not appended.
    std::vector<std::uint8_t> read {9};
    EXPECT_TRUE(readWholeFile(hal, read, u"\\whole.bin"));
    EXPECT_EQ(read, bytes);

    EXPECT_TRUE(writeWholeFile(hal, {}, u"\\empty.bin"));
    EXPECT_TRUE(device.exists("empty.bin"));
    // An empty file gives the same false as a missing one, although writing it succeeded, so
    // callers cannot tell the two apart by the result.
    EXPECT_FALSE(readWholeFile(hal, read, u"\\empty.bin"));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(readWholeFile(hal, read, u"\\missing.bin"));
    // The parent folder is not created on the way; that is left to createDirectoryRec.
    EXPECT_FALSE(writeWholeFile(hal, bytes, u"\\no\\folder.bin"));
}

TEST(HalFileHelpers, CopiesBetweenAccessesWholeOrNotAtAll)
{
    DeviceFixture device;
    // 24676 bytes, so the copy takes several reads and ends on a short one.
    std::string content(8192 * 3 + 100, 'x');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    device.write("src.bin", content);
    device.write("empty.bin", "");
    auto source = std::make_shared<LocalHal>();
    auto target = std::make_shared<LocalHal>();
    EXPECT_TRUE(copyFileBetweenHals(source, u"\\src.bin", target, u"\\copy.bin"));
    EXPECT_EQ(device.read("copy.bin"), content);
    // The same object on both sides, where the source and target accesses are not separate.
    EXPECT_TRUE(copyFileBetweenHals(source, u"\\src.bin", source, u"\\same.bin"));
    EXPECT_EQ(device.read("same.bin"), content);
    // Unlike readWholeFile, a copy treats an empty source as a success.
    EXPECT_TRUE(copyFileBetweenHals(source, u"\\empty.bin", target, u"\\empty-copy.bin"));
    EXPECT_TRUE(device.exists("empty-copy.bin"));
    EXPECT_FALSE(copyFileBetweenHals(source, u"\\missing.bin", target, u"\\none.bin"));
    EXPECT_FALSE(copyFileBetweenHals(source, u"\\src.bin", target, u"\\no\\folder.bin"));

    // One real read comes first, so part of the content has already been copied when the end or
    // the error arrives. Both must count as a failed copy.
    for (std::int32_t failure : {0, -1}) {
        auto failing = std::make_shared<ShortReadHal>();
        failing->failWith = failure;
        EXPECT_FALSE(copyFileBetweenHals(failing, u"\\src.bin", target, u"\\cut.bin")) << failure;
    }
    // A file copied onto itself through two accesses is emptied by the target's open: that must
    // not pass for a copy.
    device.write("self.bin", content);
    EXPECT_FALSE(copyFileBetweenHals(source, u"\\self.bin", target, u"\\SELF.BIN"));
}

TEST(HalFileHelpers, DigestsMatchSha1sum)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    std::string big(16384 * 2 + 5, '\0');
    // 16384 leaves 69 when divided by 251, so each 16384-byte block starts at a different point of
    // the pattern and blocks in the wrong order would change the digest.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    // The sizes cover no data, a few bytes, exactly 16384, and two such blocks with 5 bytes left
    // over.
    const std::vector<std::pair<std::string, std::string>> files = {
            {"empty", ""}, {"abc", "abc"}, {"block", std::string(16384, 'b')}, {"big", big}};
    for (const auto& [name, content] : files) {
        device.write(name, content);
        const CString path = CString(u"\\") + CString(std::u16string(name.begin(), name.end()));
        EXPECT_EQ(narrow(computeFileDigest(hal, path)), sha1sumOf(device.host(name))) << name;
    }
    EXPECT_TRUE(computeFileDigest(hal, u"\\missing").IsEmpty());
    auto failing = std::make_shared<ShortReadHal>();
    // Reading stops early with 0 here. An empty text must come back, not the digest of the part
    // that was read.
    EXPECT_TRUE(computeFileDigest(failing, u"\\big").IsEmpty());
}

TEST(HalFileHelpers, CreateDirectoryRecMakesTheWholeChainOrStops)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    EXPECT_TRUE(createDirectoryRec(hal, u"/A/B/C"));
    EXPECT_TRUE(std::filesystem::is_directory(device.host("A/B/C")));
    // The lower-case spelling finds the folders made above, so a chain that already exists counts
    // as success.
    EXPECT_TRUE(createDirectoryRec(hal, u"\\a\\b"));  // exists already
    device.write("A/File", "f");
    // A/File is a file, so the chain cannot continue through it and nothing is made below.
    EXPECT_FALSE(createDirectoryRec(hal, u"/A/File/D/E"));
    EXPECT_FALSE(device.exists("A/File/D"));
    EXPECT_TRUE(isFolderWritable(hal, u"/A"));
    // The writability check tries the folder with an entry of this name, which must be gone
    // afterwards.
    EXPECT_FALSE(device.exists("A/testInstaller"));
    EXPECT_FALSE(isFolderWritable(hal, u"/Missing"));
}

TEST(HalFileHelpers, DeleteTreeEmptiesTheFolderAndKeepsIt)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    device.write("T/a.txt", "a");
    device.write("T/Sub/b.txt", "b");
    device.mkdir("T/Sub/Empty");
    RecordingProgress progress;
    EXPECT_TRUE(deleteTree(hal, u"/T", &progress));
    EXPECT_TRUE(std::filesystem::is_directory(device.host("T")));
    EXPECT_TRUE(std::filesystem::is_empty(device.host("T")));
    // Only files are counted and reported, not folders: Sub and Sub/Empty are deleted without an
    // event. The files directly in the folder come before those in its sub-folders.
    EXPECT_EQ(progress.events, (std::vector<std::string> {"begin 2", "1 /T/a.txt", "2 /T/Sub/b.txt", "end"}));

    device.mkdir("U/Only/Folders");
    RecordingProgress none;
    // Passing a progress object changes the outcome: with no files to count, the call returns
    // false before deleting, while the same call with a null progress empties the folder.
    EXPECT_FALSE(deleteTree(hal, u"/U", &none));  // no files: nothing is touched
    EXPECT_TRUE(device.exists("U/Only/Folders"));
    EXPECT_TRUE(none.events.empty());
    EXPECT_TRUE(deleteTree(hal, u"/U", nullptr));
    EXPECT_TRUE(std::filesystem::is_empty(device.host("U")));
    // An empty list of folders is a failure and not a wipe with nothing to do.
    EXPECT_FALSE(halWipe(hal, {}, {}, false, nullptr));
}

TEST(HalFileHelpers, WipeReportsWhatCouldNotBeDeleted)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    device.write("W/keep.txt", "k");
    device.write("W/Sub/gone.txt", "g");
    // The read-only attribute makes one deletion fail. The walk must carry on, so Sub still goes,
    // and report the failure at the end.
    ASSERT_TRUE(SetFileAttributesW(u"\\W\\keep.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(deleteTree(hal, u"/W", nullptr));
    EXPECT_TRUE(device.exists("W/keep.txt"));
    EXPECT_FALSE(device.exists("W/Sub"));
}

TEST(HalFileHelpers, WalksNeverDescendIntoLinks)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    // Links inside the tree: to a folder elsewhere on the device, to a file elsewhere, and to the
    // tree's own top (a cycle).
    device.write("Kept/data.txt", std::string(1000, 'k'));
    device.write("Kept/Sub/more.txt", "m");
    device.write("keep.txt", "f");
    device.write("L/own.txt", "o");
    device.mkdir("L/Sub");
    // The links are made on the host, next to the entries that the fixture wrote.
    std::filesystem::create_directory_symlink(device.host("Kept"), device.host("L/toFolder"));
    std::filesystem::create_symlink(device.host("keep.txt"), device.host("L/Sub/toFile"));
    std::filesystem::create_directory_symlink(device.host("L"), device.host("L/Sub/toTop"));

    // Sizes and progress count only what lies in the tree itself (the file link is an entry of
    // the tree and counts as the file it stands for).
    EXPECT_EQ(halGetFolderSize(hal, u"/L", {}, nullptr), 2u);
    RecordingProgress progress;
    EXPECT_TRUE(deleteTree(hal, u"/L", &progress));
    // Here the 2 counts files, own.txt and toFile. The two folder links are left out of the total
    // but must still be deleted.
    EXPECT_EQ(progress.events.front(), "begin 2");
    for (const auto& left : std::filesystem::directory_iterator(device.host("L")))
        ADD_FAILURE() << "left behind: " << left.path().filename();
    // Deleting a link must remove only the link, so its targets are read back in full.
    EXPECT_EQ(device.read("Kept/data.txt"), std::string(1000, 'k'));
    EXPECT_TRUE(device.exists("Kept/Sub/more.txt"));
    EXPECT_EQ(device.read("keep.txt"), "f");

    // A link that leads out of the device is not even listed: its folder cannot be emptied,
    // which the deletion reports, and the host's files stay.
    const std::filesystem::path outside = device.root().parent_path() / (device.root().filename().string() + "-out");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "host.txt") << "h";
    device.write("M/Sub/own.txt", "o");
    std::filesystem::create_directory_symlink(outside, device.host("M/Sub/toOutside"));
    EXPECT_FALSE(deleteTree(hal, u"/M", nullptr));
    EXPECT_FALSE(device.exists("M/Sub/own.txt"));
    EXPECT_TRUE(std::filesystem::exists(outside / "host.txt"));
    // This folder is not below the device's root, so the test removes it itself.
    std::filesystem::remove_all(outside);
}

TEST(HalFileHelpers, WipeKeepsExcludedFilesAndTheirCompanionFolders)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    device.write("Jobs/Job1.JOB", "job");
    device.write("Jobs/Job1/data.txt", "companion");
    device.write("Jobs/Job2/data.txt", "x");
    device.write("Jobs/notes.txt", "n");
    device.write("Jobs/Deep/kept.job", "k");
    // The extension is given without a dot and matches .JOB in any case. Job1 stays because
    // Job1.JOB does, Job2 has no such file and goes, and Deep survives through the kept.job inside
    // it. The missing folder does not make the call fail.
    EXPECT_TRUE(halWipeFolders(hal, {u"/Jobs", u"/Missing"}, {u"job"}, nullptr));
    EXPECT_TRUE(device.exists("Jobs/Job1.JOB"));
    EXPECT_TRUE(device.exists("Jobs/Job1/data.txt"));
    EXPECT_TRUE(device.exists("Jobs/Deep/kept.job"));
    EXPECT_FALSE(device.exists("Jobs/Job2"));
    EXPECT_FALSE(device.exists("Jobs/notes.txt"));
}

TEST(HalFileHelpers, FolderSizesSkipExclusionsAndStopWhenCancelled)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    device.write("S/a.bin", std::string(100, 'a'));
    device.write("S/b.job", std::string(1000, 'b'));
    device.write("S/b/inner.bin", std::string(10000, 'c'));
    device.write("S/Sub/c.bin", std::string(5, 'd'));
    // 100 + 1000 + 10000 + 5 bytes.
    EXPECT_EQ(halGetFolderSize(hal, u"/S", {}, nullptr), 11105u);
    // Excluding .job drops b.job and also its companion folder b, which leaves 100 + 5. Here the
    // extension is written with its dot.
    EXPECT_EQ(halGetFolderSize(hal, u"/S", {u".job"}, nullptr), 105u);
    EXPECT_EQ(halGetFolderSize(hal, u"/S/a.bin", {}, nullptr), 0u);
    EXPECT_EQ(halGetFolderSize(hal, u"/None", {}, nullptr), 0u);
    // Set before the call, so the walk stops before it has seen everything. The size returned is
    // then partial, and only an upper bound can be expected.
    std::atomic<bool> cancel {true};
    EXPECT_LT(halGetFolderSize(hal, u"/S", {}, &cancel), 11105u);
}

TEST(HalStorageNames, StorageRootOfPathUsesTheRootsAsReported)
{
    DeviceFixture device;
    device.profile("[System]\nPlatformType=x\n[Version]\nMajor=5\n");
    device.mkdir("Storage Card");
    ASSERT_TRUE(SetFileAttributesW(u"\\Storage Card", 0x100));
    device.mkdir("Storage Card2");
    ASSERT_TRUE(SetFileAttributesW(u"\\Storage Card2", 0x100));
    auto hal = std::make_shared<LocalHal>();
    // "Storage Card" is a prefix of both "Storage Card2" and "Storage Cardx", so a root must match
    // up to a separator or the end of the path. Case is ignored, and the answer uses the device's
    // own spelling. A path that does not start at the root has no storage root.
    struct Case {
        const char16_t* path;
        bool displayName;
        const char16_t* root;
    } cases[] = {
            {u"/Storage Card/x", false, u"\\Storage Card"},
            {u"\\storage card2\\x", false, u"\\Storage Card2"},
            {u"/Storage Card", false, u"\\Storage Card"},
            {u"/Storage Cardx/y", false, u"\\"},
            {u"/Program Files/x", false, u"\\"},
            {u"/Program Files/x", true, u"Internal Storage"},
            {u"relative", false, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getStorageRootOfPath(hal, c.path, c.displayName).str(), std::u16string(c.root)) << narrow(c.path);
}

TEST(HalStorageNames, InternalStorageNameAvoidsTheNamesOfCards)
{
    // The names are tried in a fixed order: Internal Storage, Internal Memory, Main Storage. A
    // leading separator on a card's root is ignored in the comparison, and when all three are
    // taken the plain root is the answer.
    struct Case {
        std::vector<CString> roots;
        const char16_t* name;
    } cases[] = {
            {{u"/"}, u"Internal Storage"},
            {{u"/", u"Internal Storage"}, u"Internal Memory"},
            {{u"/", u"/Internal Storage"}, u"Internal Memory"},  // cards as the device lists them
            {{u"/", u"\\Internal Storage", u"/Internal Memory"}, u"Main Storage"},
            {{u"/internal storage"}, u"Internal Storage"},  // compared exactly
            {{u"/Internal Storage", u"/Internal Memory", u"/Main Storage"}, u"\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickInternalStorageName(c.roots).str(), std::u16string(c.name)) << c.roots.size();

    // A card that carries the first name makes the device's own storage show the next one.
    DeviceFixture device;
    device.profile("[System]\nPlatformType=x\n[Version]\nMajor=5\n");
    device.mkdir("Internal Storage");
    ASSERT_TRUE(SetFileAttributesW(u"\\Internal Storage", 0x100));
    auto hal = std::make_shared<LocalHal>();
    EXPECT_EQ(getStorageRootOfPath(hal, u"\\Windows\\x", true), u"Internal Memory");
    // A card keeps its root path even when a display name is asked for; only the device's own
    // storage gets a substitute.
    EXPECT_EQ(getStorageRootOfPath(hal, u"/Internal Storage/x", true), u"\\Internal Storage");
}

TEST(HalStorageNames, ByteSizes)
{
    // 1536 bytes are 1.5 kB, as units step by 1024. A precision of -3 acts as 0 and rounds to 2
    // kB, while 9 still gives two decimals. With bytes off, small sizes are shown in kB as well,
    // so 512 becomes 0.5 kB and 1023 rounds up to 1 kB.
    struct Case {
        std::uint64_t size;
        int precision;
        bool bytes;
        const char16_t* text;
    } cases[] = {
            {1536, 2, true, u"1.50 kB"},       {512, 1, true, u"512 bytes"}, {512, 1, false, u"0.5 kB"},
            {1536, -3, true, u"2 kB"},         {1536, 9, true, u"1.50 kB"},  {3u << 20, 1, true, u"3.0 MB"},
            {5ull << 30, 2, true, u"5.00 GB"}, {0, 0, true, u"0 bytes"},     {1023, 0, false, u"1 kB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatByteSize(c.size, c.precision, c.bytes).str(), std::u16string(c.text)) << c.size;
    EXPECT_EQ(getInstallerRevisionNumber(), 166337);
}
