// The payload builder: its LZMA entries are read by xz, a payload appended to a program and one in
// "setup.kxres" open alike, and its package streams hold the tree they describe.
#include <gtest/gtest.h>

#include <functional>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

// A small product: a data file, a stored file and a feature package of a folder tree.
class Product {
public:
    // The product lives inside the device's folder. The description names its files relative to
    // that folder, and its six statements with a name of their own (four files, two packages) make
    // six archive entries.
    explicit Product(const TempDeviceRoot& device) : folder_(device.host("product"))
    {
        writeHostFile(folder_ / "data.xml", "<data>" + sampleText(5000, 2) + "</data>");
        // The sizes return in the stream test: 70000 bytes here, 0 for empty.txt, 8 for readme.txt
        // and 12 for shortcuts.xml. Changing any of these texts means changing the expected
        // numbers there.
        writeHostFile(folder_ / "tree/bin/app.dll", sampleText(70000, 4));
        writeHostFile(folder_ / "tree/bin/empty.txt", "");
        writeHostFile(folder_ / "tree/readme.txt", "read me\n");
        writeHostFile(folder_ / "shortcuts.xml", "<Shortcuts/>");
        // Data and Empty name no method and come before the "method" line; the tests expect them
        // as LZMA. Data must stay the first statement, because a test reads it as entry 0.
        writeHostFile(folder_ / "payload.txt", "# a sample payload\n"
                                               "file Data data.xml\n"
                                               "file Empty tree/bin/empty.txt\n"
                                               "file InstallerInfo data.xml stored\n"
                                               "method deflate\n"
                                               "file Deflated data.xml\n"
                                               "package \"Feature/Main Feature\" lzma\n"
                                               "  folder <TARGETDIR> tree\n"
                                               "  folder <WINDOWS>\n"
                                               "  record 8 shortcuts.xml\n"
                                               "package Feature/Stored stored\n"
                                               "  folder <TARGETDIR> tree\n");
    }
    std::filesystem::path description() const { return folder_ / "payload.txt"; }
    std::string file(const std::string& relative) const { return TempDeviceRoot::readHost(folder_ / relative); }

private:
    std::filesystem::path folder_;
};

// Keeps the program's folder as it was.
class ModuleFolderGuard {
public:
    // Taken before a test moves the module folder. The destructor puts it back even when a failed
    // ASSERT leaves the test early, so later tests in the process see the old folder.
    ModuleFolderGuard() : saved_(AppFolders::instance().getModuleFolder()) { }
    ~ModuleFolderGuard() { AppFolders::instance().setModuleFolder(saved_, 0); }

private:
    CString saved_;
};

// The last component of the running test's module path. Without a slash, npos + 1 wraps to 0 and
// the whole path is returned. Each UTF-16 unit is narrowed to a char, which keeps ASCII names
// only.
std::string programName()
{
    const std::u16string path = AppFolders::instance().getModulePath().str();
    const size_t slash = path.find_last_of(u"/\\");
    return std::string(path.begin() + static_cast<std::ptrdiff_t>(slash + 1), path.end());
}

// A reader of package streams of its own, independent of the builder's code: the items as
// "<type> <name> <size>" lines in record order, nesting by indentation.
class StreamReader {
public:
    // Keeps a pointer into the string and no copy, so the string must outlive the reader and stay
    // unchanged.
    explicit StreamReader(const std::string& stream)
        : bytes_(reinterpret_cast<const std::uint8_t*>(stream.data())), size_(stream.size())
    {
    }

    // Reads the length, the number 5 and then items up to a type of 0 or 7. The length counts from
    // the start of the stream, its own 8 bytes and the closing type included, so it is also the
    // offset of the first file's bytes. Items are appended; the vector is not cleared.
    bool readHeader(std::vector<std::string>& items, std::uint64_t& headerLength)
    {
        headerLength = u64();
        if (u32() != 5)
            return false;
        while (ok_) {
            // A read past the end yields 0, which ends the list like a real end type; ok_ then
            // makes the result false.
            const std::uint32_t type = u32();
            if (type == 0 || type == 7)
                break;
            item(type, "", items);
        }
        return ok_ && at_ == headerLength;
    }

private:
    // Reads one item whose type the caller has already consumed. A folder calls this again for its
    // children, so the lines come out depth first, two spaces deeper per level.
    void item(std::uint32_t type, const std::string& indent, std::vector<std::string>& items)
    {
        if (type == 1 || type == 2) {
            const std::string name = text();
            const std::uint32_t flags = u32();
            const std::uint64_t size = type == 1 ? u64() : 0;
            std::uint32_t children = 0;
            // The two kinds differ only in the middle: a file has its size and two more 64-bit
            // values, a folder its child count. Both then have a 32-bit zero, and a folder's
            // children follow after that.
            if (type == 1) {
                u64();  // file time
                u64();  // version
            } else {
                children = u32();
            }
            // The value has to be read here even though only zero is accepted, otherwise the next
            // item would start four bytes early.
            ok_ = ok_ && u32() == 0 && flags == 0;  // no extension blocks
            items.push_back(indent + std::to_string(type) + " " + name + " " + std::to_string(size));
            // Testing ok_ as well stops a broken child count from looping on after the stream has
            // run out.
            for (std::uint32_t i = 0; i < children && ok_; ++i)
                item(u32(), indent + "  ", items);
        } else {
            // Other types carry no name, just a 64-bit size: the record of the 12-byte
            // shortcuts.xml gives "8 12".
            items.push_back(indent + std::to_string(type) + " " + std::to_string(u64()));
        }
    }
    // The one place that checks bounds and moves the position. A failure sticks: later calls
    // return null and the position stays, so callers may go on reading and test ok_ once at the
    // end.
    const std::uint8_t* take(size_t n)
    {
        ok_ = ok_ && at_ + n <= size_;
        const std::uint8_t* p = ok_ ? bytes_ + at_ : nullptr;
        at_ += ok_ ? n : 0;
        return p;
    }
    std::uint32_t u32()
    {
        auto p = take(4);
        return p ? loadLe32(p) : 0;
    }
    std::uint64_t u64()
    {
        auto p = take(8);
        return p ? loadLe64(p) : 0;
    }
    std::string text()
    {
        // A 16-bit count of UTF-16 units, not bytes, precedes the name, so "bin" takes 2 + 6
        // bytes. The low byte of each unit is kept, enough for the ASCII names used here.
        auto p = take(2);
        const size_t n = p ? loadLe16(p) : 0;
        std::string out;
        const std::uint8_t* units = take(2 * n);
        for (size_t i = 0; units && i < n; ++i)
            out += static_cast<char>(units[2 * i]);
        return out;
    }

    const std::uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

TEST(PayloadBuilder, LzmaEntriesRecordTheirSizeAndDecodeWithXz)
{
    ArchiveDevice device;
    Product product(device);
    ASSERT_EQ(runBuilder({product.description().string(), device.host("setup.kxres").string()}), 0);
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    for (const char16_t* name : {u"Data", u"Empty", u"Feature/Main Feature"}) {
        // The UTF-16 name is traced by its length, which tells the three apart: 4, 5 and 20.
        SCOPED_TRACE(CString(name).GetLength());
        std::vector<std::uint8_t> stored;
        std::vector<std::uint8_t> decoded;
        std::uint64_t size = 0;
        std::uint32_t method = 0;
        ASSERT_TRUE(archive.copyEntryRawToBuffer(name, stored, size, method));
        ASSERT_TRUE(archive.extractToBuffer(name, decoded));
        EXPECT_EQ(method, ARCHIVE_METHOD_LZMA);
        // The LZMA header is 13 bytes: one of properties, four of dictionary size, eight of
        // decoded size. The loads below need them all.
        ASSERT_GE(stored.size(), 13u);
        // 0x5D is 93 = (2 * 5 + 0) * 9 + 3, that is pb 2, lp 0 and lc 3, the usual LZMA
        // properties. The dictionary after it is 16 MiB.
        EXPECT_EQ(stored[0], 0x5D);
        EXPECT_EQ(loadLe32(stored.data() + 1), 16u << 20);
        EXPECT_EQ(loadLe64(stored.data() + 5), decoded.size());
        int status = -1;
        // The archive's own decoder and xz must agree on the same stored bytes, so an error shared
        // by builder and reader does not pass unnoticed.
        EXPECT_EQ(xzDecode(device.host("scratch.lzma"), toString(stored), &status), toString(decoded));
        EXPECT_EQ(status, 0);
    }
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(archive.extractToBuffer(u"Data", data));
    EXPECT_EQ(toString(data), product.file("data.xml"));
    EXPECT_EQ(archive.getEntry(0).size, data.size());
}

TEST(PayloadBuilder, ProgramWithPayloadAndSetupKxresOpenAlike)
{
    ArchiveDevice device;
    Product product(device);
    ModuleFolderGuard guard;
    AppFolders::instance().setModuleFolder(u"\\app", 0);
    // The copy bears the running test's name, because openDefault is expected to find the program
    // under that name in the module folder.
    const std::string program = "app/" + programName();
    device.mkdir("app");
    const std::string original = TempDeviceRoot::readHost("/bin/true");
    ASSERT_EQ(runBuilder({"--program", "/bin/true", product.description().string(), device.host(program).string()}), 0);
    // Written outside the app folder, so that the first case finds no "setup.kxres"; the later
    // cases copy it in.
    ASSERT_EQ(runBuilder({product.description().string(), device.host("kxres").string()}), 0);
    EXPECT_EQ(runPeer({device.host(program).string()}).exitCode, 0) << "the program still runs";

    // Each as the one the program finds: its own archive alone, "setup.kxres" beside it, and a
    // "setup.kxres" without a trailer, after which the program's own archive is taken.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string fileName;
        bool fromProgram;
    } cases[] = {
            {"program alone", [] {}, programName(), true},
            {"setup.kxres", [&] { device.write("app/setup.kxres", device.read("kxres")); }, "setup.kxres", false},
            {"damaged setup.kxres", [&] { device.write("app/setup.kxres", device.read("kxres").substr(0, 100)); },
             programName(), true},
    };
    std::vector<ArchiveEntry> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        PayloadArchive archive(device.hal);
        int error = ARCHIVE_OK;
        ASSERT_TRUE(archive.openDefault(error));
        CString path = archive.getPath();
        path.Replace(u'\\', u'/');
        EXPECT_TRUE(path.str().ends_with(CString(("/app/" + c.fileName).c_str()).str()));
        std::vector<ArchiveEntry> entries;
        for (unsigned i = 0; i < archive.getEntryCount(); ++i) {
            ArchiveEntry entry = archive.getEntry(i);
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(archive.extractToBuffer(entry.name, bytes)) << entry.name.GetLength();
            if (entry.name == u"DeviceInstaller_K7WinCE") {
                EXPECT_EQ(toString(bytes), original) << "the bare program";
                continue;
            }
            // That extra entry shifts the offsets of the others, so they are cleared before the
            // entries are compared.
            entry.offset = 0;  // the installer entry comes first in the program's archive
            entries.push_back(entry);
        }
        EXPECT_EQ(archive.findEntry(u"DeviceInstaller_K7WinCE") >= 0, c.fromProgram);
        // The first case supplies the reference and compares with itself; the real comparisons are
        // those of the two later cases.
        if (reference.empty())
            reference = entries;
        EXPECT_EQ(entries, reference);
    }
    EXPECT_EQ(reference.size(), 6u);
}

TEST(PayloadBuilder, PackageStreamHoldsTheTreeAndItsRecords)
{
    ArchiveDevice device;
    Product product(device);
    ASSERT_EQ(runBuilder({"--stream", "Feature/Stored", product.description().string(),
                          device.host("stored.pkg").string()}),
              0);
    ASSERT_EQ(runBuilder({"--stream", "Feature/Main Feature", product.description().string(),
                          device.host("main.lzma").string()}),
              0);
    int status = -1;
    const std::string stream = xzDecode(device.host("scratch.lzma"), device.read("main.lzma"), &status);
    ASSERT_EQ(status, 0);
    // A faster preset writes the same format and the same bytes; a preset the encoder lacks is refused.
    ASSERT_EQ(runBuilder({"--lzma-preset", "0", "--stream", "Feature/Main Feature", product.description().string(),
                          device.host("fast.lzma").string()}),
              0);
    // The 13 bytes hold properties, dictionary size and decoded size, so the preset may change the
    // compressed data but none of these.
    EXPECT_EQ(device.read("fast.lzma").substr(0, 13), device.read("main.lzma").substr(0, 13)) << "the header";
    EXPECT_EQ(xzDecode(device.host("scratch.lzma"), device.read("fast.lzma"), &status), stream);
    EXPECT_EQ(status, 0);
    for (const char* preset : {"10", "x", ""})
        EXPECT_NE(runBuilder({"--lzma-preset", preset, product.description().string(), device.host("no.kxres").string()}),
                  0)
                << preset;

    std::vector<std::string> items;
    std::uint64_t headerLength = 0;
    StreamReader reader(stream);
    ASSERT_TRUE(reader.readHeader(items, headerLength));
    // Folders precede their children, and a folder without a source, <WINDOWS>, is kept with none.
    // The record stands at the top level, after the folders.
    const std::vector<std::string> expected = {
            "2 <TARGETDIR> 0", "  2 bin 0", "    1 app.dll 70000", "    1 empty.txt 0", "  1 readme.txt 8",
            "2 <WINDOWS> 0",   "8 12",
    };
    EXPECT_EQ(items, expected);
    // The contents follow the header in item order without gaps: 70000 + 0 + 8 + 12 bytes. The
    // empty file adds nothing, and the record's bytes come last.
    EXPECT_EQ(stream.substr(headerLength),
              product.file("tree/bin/app.dll") + product.file("tree/readme.txt") + product.file("shortcuts.xml"));

    // The stored package is the bare stream of its tree; its recorded size is the stream's.
    const std::string stored = device.read("stored.pkg");
    StreamReader storedReader(stored);
    ASSERT_TRUE(storedReader.readHeader(items, headerLength));
    ASSERT_EQ(runBuilder({product.description().string(), device.host("setup.kxres").string()}), 0);
    PayloadArchive archive(device.hal);
    int error = ARCHIVE_OK;
    ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    EXPECT_EQ(archive.getEntry(static_cast<unsigned>(archive.findEntry(u"Feature/Stored"))).size, stored.size());
    // An LZMA package records the sum of its file sizes.
    EXPECT_EQ(archive.getEntry(static_cast<unsigned>(archive.findEntry(u"Feature/Main Feature"))).size, 70008u);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(archive.extractToBuffer(u"Feature/Main Feature", bytes));
    EXPECT_EQ(toString(bytes), stream);
}

TEST(PayloadBuilder, RefusesDescriptionsItCannotPack)
{
    ArchiveDevice device;
    Product product(device);
    // Only the case that packs "." walks the product folder itself and meets this link; the "tree"
    // folder does not contain it.
    std::filesystem::create_directory_symlink("/etc", device.host("product/linked"));
    struct Case {
        const char* what;
        std::string description;
    } cases[] = {
            {"unknown statement", "copy Data data.xml\n"},
            {"folder outside a package", "folder <TARGETDIR> tree\n"},
            {"unknown method", "file Data data.xml bzip2\n"},
            {"record type 7 ends the item list", "package P\nrecord 7 data.xml\n"},
            {"missing file", "file Data missing.xml\n"},
            {"link in a tree", "package P\nfolder <TARGETDIR> .\n"},
            {"open quote", "file \"Data data.xml\n"},
            {"translation without its table", "translation 1030\n"},
            {"translation of no language", "translation 0 data.xml\n"},
            {"translation of a language id past 16 bits", "translation 65536 data.xml\n"},
            {"two translations of one language", "translation 1030 data.xml\ntranslation 1030 data.xml\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written beside the product's files, so that data.xml resolves and a case fails for its
        // own statement rather than for a file not found.
        writeHostFile(device.host("product/bad.txt"), c.description);
        std::string output;
        EXPECT_NE(runBuilder({device.host("product/bad.txt").string(), device.host("out.kxres").string()}, &output), 0);
        // The exit code alone would also accept a builder that crashed; the prefix shows that it
        // reported the refusal itself.
        EXPECT_NE(output.find("payload_builder: "), std::string::npos) << output;
    }
}
