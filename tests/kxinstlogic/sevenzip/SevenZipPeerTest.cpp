// The independent 7z program judges what our writer writes (test, listing, extraction byte for
// byte), our reader refuses what that program writes, and our CRCs agree with python3's zlib.
#include <filesystem>
#include <map>
#include <random>

#include "kxinstlogic/sevenzip/SevenZipTestSupport.h"

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Such data hardly
// compresses, which exercises the opposite case to words().
std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// Makes compressible text whose numbers jump about: 0, 919, 838 and so on, repeating after 1000
// lines. The final resize cuts to exactly the size asked for, usually in the middle of a line.
std::string words(size_t size)
{
    std::string text;
    for (unsigned i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the backup\n";
    text.resize(size);
    return text;
}

// The "Path = ..." blocks of a technical listing, each as its key-value pairs.
std::map<std::string, std::map<std::string, std::string>> listing(const std::string& archive)
{
    std::map<std::string, std::map<std::string, std::string>> entries;
    const PeerResult result = runPeer({"7zz", "l", "-slt", archive});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    bool inEntries = false;
    std::string current;
    for (const std::string& line : result.lines()) {
        // The blocks of the entries start after this separator. Before it the program describes
        // the archive itself, also with a "Path = " line, which must not be taken for an entry.
        if (line == "----------")
            inEntries = true;
        // Splits at the first " = ", so a value that contains the same characters stays whole.
        // Lines without it, such as blank ones, are passed over.
        const size_t eq = line.find(" = ");
        if (!inEntries || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 3);
        // A Path line opens a new block. The name is switched before the pair is stored, so the
        // Path itself goes into the new block too.
        if (key == "Path")
            current = value;
        entries[current][key] = value;
    }
    return entries;
}

}  // namespace

TEST(SevenZipPeer, ReadsEveryArchiveWeWrite)
{
    // The three archives cover a single file, a mix of folders, empty files and compressible and
    // random data, and an archive in which no entry has any data.
    const std::vector<std::vector<PackedFile>> archives = {
            {{"one.txt", "a single file"}},
            {{"Jobs/a.txt", words(70000)},
             {"Jobs/empty.txt", ""},
             {"Jobs/sub/random.bin", randomBytes(300000, 3)},
             {"Jobs/sub/deeper/x.dat", "x"},
             {"Other/b.txt", words(5000)},
             {"Other/last-empty", ""}},
            {{"only/empty1", ""}, {"only/empty2", ""}},
    };
    for (size_t i = 0; i < archives.size(); ++i) {
        SCOPED_TRACE("archive " + std::to_string(i));
        // A new device for each archive, so that nothing extracted earlier can stand in for a
        // missing file.
        SevenZipDevice device;
        ASSERT_TRUE(device.pack("out.7z", archives[i]));
        const std::string archive = device.host("out.7z").string();

        const PeerResult test = runPeer({"7zz", "t", archive});
        EXPECT_EQ(test.exitCode, 0) << test.out << test.err;

        const auto entries = listing(archive);
        for (const PackedFile& file : archives[i]) {
            // Guards the at() calls below, which would throw for a missing name.
            ASSERT_TRUE(entries.count(file.name)) << file.name;
            EXPECT_EQ(entries.at(file.name).at("Size"), std::to_string(file.content.size())) << file.name;
            EXPECT_EQ(entries.at(file.name).at("Attributes").substr(0, 1), "A") << file.name;
        }

        const std::filesystem::path out = device.host("peer-out");
        // The program expects the output folder joined to -o without a space.
        const PeerResult extract = runPeer({"7zz", "x", "-o" + out.string(), archive});
        ASSERT_EQ(extract.exitCode, 0) << extract.out << extract.err;
        for (const PackedFile& file : archives[i])
            EXPECT_EQ(TempDeviceRoot::readHost(out / file.name), file.content) << file.name;
        // Our reader agrees.
        SevenZipReader reader;
        ASSERT_TRUE(reader.open(device.hal, u"\\out.7z"));
        for (const PackedFile& file : archives[i]) {
            std::vector<std::uint8_t> bytes;
            // extractToMemory() returns false for an empty file, so success is expected only where
            // there is content; the buffer must then still be empty to match.
            EXPECT_EQ(reader.extractToMemory(CString(file.name.c_str()), bytes), !file.content.empty());
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.content) << file.name;
        }
    }
}

// Only the two files are added; the folder entries come from the writer, which derives them from
// the names. The leading D marks a folder, where a file has A.
TEST(SevenZipPeer, FoldersOnTheWayAreListedAsFolders)
{
    SevenZipDevice device;
    ASSERT_TRUE(device.pack("out.7z", {{"a/b/c.txt", "c"}, {"a/d.txt", "d"}}));
    const auto entries = listing(device.host("out.7z").string());
    for (const char* folder : {"a", "a/b"}) {
        ASSERT_TRUE(entries.count(folder)) << folder;
        EXPECT_EQ(entries.at(folder).at("Attributes").substr(0, 1), "D") << folder;
    }
}

// By default the program compresses its header. The options switch that off, and then also solid
// packing, so that each file gets its own block; two input files are needed for that to make a
// difference.
TEST(SevenZipPeer, RefusesArchivesOfOtherLayoutsCleanly)
{
    SevenZipDevice device;
    device.write("in/a.txt", words(20000));
    device.write("in/b.bin", randomBytes(5000, 9));
    const struct {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
            {"compressed header", {}},
            {"plain header", {"-mhc=off"}},
            {"plain header, no solid", {"-mhc=off", "-ms=off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The "a" command adds to an archive that already exists, so the previous one has to go or
        // its layout would carry over into this case.
        std::filesystem::remove(device.host("peer.7z"));
        std::vector<std::string> command {"7zz", "a", "-m0=lzma", "-mx=5"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        command.push_back(device.host("peer.7z").string());
        command.push_back(device.host("in").string());
        const PeerResult made = runPeer(command);
        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
        SevenZipReader reader;
        EXPECT_FALSE(reader.open(device.hal, u"\\peer.7z"));
        RecordingCallback callback;
        EXPECT_FALSE(reader.extractAll(callback));
        // After a refused open() the extraction must not only fail but also leave the callback
        // untouched.
        EXPECT_TRUE(callback.calls.empty());
    }
}

// Compares three sources for the same bytes: zlib, fileCrc32() on the source file, and the CRC
// stored in the archive. pack() leaves the files under "src", where both Python and fileCrc32()
// can read them.
TEST(SevenZipPeer, CrcsAgreeWithZlib)
{
    SevenZipDevice device;
    const std::vector<PackedFile> files = {
            {"empty", ""}, {"one", "a"}, {"text", words(100000)}, {"random", randomBytes(12345, 4)}};
    ASSERT_TRUE(device.pack("out.7z", files));
    std::vector<std::string> paths;
    for (const PackedFile& file : files)
        paths.push_back(device.host("src/" + file.name).string());
    const std::vector<std::uint32_t> expected = pythonCrc32(paths);
    // If Python fails, the list comes back short; stopping here keeps the loop from reading past
    // its end.
    ASSERT_EQ(expected.size(), files.size());

    SevenZipReader reader;
    ASSERT_TRUE(reader.open(device.hal, u"\\out.7z"));
    std::vector<SevenZipEntry> entries;
    reader.listEntries(entries);
    // The names have no folders in them, so the writer adds no entries of its own and entry i
    // belongs to file i.
    ASSERT_EQ(entries.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(fileCrc32(device.hal, SevenZipDevice::devicePath("src/" + files[i].name)), expected[i]);
        // An empty file has no data stream, so its stored CRC is not compared.
        if (!files[i].content.empty()) {
            EXPECT_EQ(entries[i].crc, expected[i]);
        }
    }
    EXPECT_EQ(fileCrc32(device.hal, u"\\src\\missing"), 0xFFFFFFFFu);
}
