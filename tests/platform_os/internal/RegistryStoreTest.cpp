// The registry store file: its text, damaged and hostile files, interrupted writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/os/internal/RegistryFormat.h"
#include "platform/os/internal/RegistryStore.h"
#include "platform_os/registry/RegistryFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

TEST_F(RegistryTest, StoreIsReadableSortedTextThatAnUndoRestoresExactly)
{
    HKEY vendor = createKey(HKEY_LOCAL_MACHINE, u"Software\\Vendor");
    RegCloseKey(createKey(vendor, u"Empty key"));
    ASSERT_EQ(setBytes(vendor, u"Name", REG_SZ, utf16Bytes(u"say \"hi\"\\\n\u00e4")), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(vendor, u"count", REG_DWORD, {0x2A, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(vendor, nullptr, REG_EXPAND_SZ, utf16Bytes(u"%windir%")), ERROR_SUCCESS);
    // The length 5 keeps the zeros inside the literal: a, zero, b, c, zero make the two strings a
    // and bc.
    ASSERT_EQ(setBytes(vendor, u"List", REG_MULTI_SZ, utf16Bytes(std::u16string(u"a\0bc\0", 5))), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(vendor, u"Blob", REG_BINARY, {1, 0xAB}), ERROR_SUCCESS);
    // The data is little-endian: the low half is 0x2A and the high half 1, which the file shows as
    // 000000010000002a.
    ASSERT_EQ(setBytes(vendor, u"Big", REG_QWORD, {0x2A, 0, 0, 0, 1, 0, 0, 0}), ERROR_SUCCESS);
    // The sz form implies a terminating zero and this REG_SZ has none, so the file keeps its raw
    // bytes as hex(1), where 1 is the type.
    ASSERT_EQ(setBytes(vendor, u"Cut", REG_SZ, utf16Bytes(u"ab", false)), ERROR_SUCCESS);
    // Key names escape with a percent sign and four hex digits: the percent sign itself becomes
    // %0025 and the unit 1 becomes %0001.
    RegCloseKey(createKey(HKEY_CLASSES_ROOT, u"50%\x01"));

    const std::string expected = "; Device registry: one section per key, typed values, UTF-8.\n"
                                 "[HKEY_CLASSES_ROOT\\50%0025%0001]\n"
                                 "[HKEY_LOCAL_MACHINE\\Software]\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n"
                                 "@=expand:\"%windir%\"\n"
                                 "\"Big\"=qword:000000010000002a\n"
                                 "\"Blob\"=hex:01,ab\n"
                                 "\"count\"=dword:0000002a\n"
                                 "\"Cut\"=hex(1):61,00,62,00\n"
                                 "\"List\"=multi:\"a\",\"bc\"\n"
                                 "\"Name\"=sz:\"say \\\"hi\\\"\\\\\\u000a\xC3\xA4\"\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Empty key]\n";
    EXPECT_EQ(readStore(), expected);

    // A change and its undo leave the file as it was, byte for byte.
    HKEY added = createKey(vendor, u"Added\\Deeper");
    ASSERT_EQ(setBytes(added, u"x", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(vendor, u"Blob", REG_BINARY, {9}), ERROR_SUCCESS);
    ASSERT_NE(readStore(), expected);
    // Deleting Added takes Deeper with it, although the handle to Deeper is still open.
    ASSERT_EQ(RegDeleteKeyW(vendor, u"Added"), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(vendor, u"Blob", REG_BINARY, {1, 0xAB}), ERROR_SUCCESS);
    EXPECT_EQ(readStore(), expected);
}

TEST_F(RegistryTest, DamagedStoreLoadsItsValidLinesAndKeepsTheOriginal)
{
    // Of the values directly under Good only a and b are kept; blanks at the end and CRLF are
    // accepted. A short dword, a bad hex digit, an open quote, an unknown escape or type, trailing
    // text and a zero unit in a name each lose their line. C0 AF is an overlong encoding and ED A0
    // 80 an encoded surrogate, both invalid UTF-8. The type 123456789 has nine hex digits, too
    // many for 32 bits.
    const std::string damaged = "\xEF\xBB\xBF; written by hand\r\n"
                                "\"orphan\"=dword:00000001\n"
                                "[HKEY_LOCAL_MACHINE\\Good]\r\n"
                                "\"a\"=dword:00000001   \n"
                                "\"short\"=dword:0001\n"
                                "\"badhex\"=hex:01,0g\n"
                                "\"open\"=sz:\"no end\n"
                                "\"escape\"=sz:\"\\q\"\n"
                                "\"utf8\"=sz:\"\xC0\xAF\"\n"
                                "\"surrogate in utf8\"=sz:\"\xED\xA0\x80\"\n"
                                "\"type\"=text:\"x\"\n"
                                "\"trail\"=dword:00000001 junk\n"
                                "\"bigtype\"=hex(123456789):00\n"
                                "noquote=dword:00000001\n"
                                "\"zero\\u0000unit\"=dword:00000001\n"
                                "\"b\"=sz:\"kept\"\n"
                                "\"b\"=sz:\"later\"\n"
                                "[HKEY_NOWHERE\\X]\n"
                                "\"lost\"=dword:00000001\n"
                                "[HKEY_LOCAL_MACHINE\\Bad%zz]\n"
                                "[HKEY_LOCAL_MACHINE\\\\Empty]\n"
                                "[HKEY_LOCAL_MACHINE\\Has%005cBackslash]\n"
                                "[HKEY_LOCAL_MACHINE\\Good\\Zero%0000Unit]\n"
                                "[HKEY_LOCAL_MACHINE\\" +
                                std::string(256, 'k') +
                                "]\n"
                                "[hkey_local_machine\\good\\Sub]\n"
                                "\"c\"=multi:\"x\",\"y\"\n"
                                "[HKEY_LOCAL_MACHINE\\Unclosed\n";
    writeStore(damaged);

    HKEY good = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Good", 0, 0, &good), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(good, u"a"), (Value {REG_DWORD, {1, 0, 0, 0}}));
    EXPECT_EQ(queryValue(good, u"b"), (Value {REG_SZ, utf16Bytes(u"later")}));
    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(good, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u) << "only the valid values of the section";
    // Sub comes from a section written in lower case, which joins the existing Good; the section
    // with a zero unit in its name makes no key.
    EXPECT_EQ(subKeys, 1u);
    HKEY sub = nullptr;
    ASSERT_EQ(RegOpenKeyExW(good, u"Sub", 0, 0, &sub), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(sub, u"c"), (Value {REG_MULTI_SZ, utf16Bytes(std::u16string(u"x\0y\0", 4))}));
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, 0, &root), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyW(root, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Good alone is left under the root: a bad escape, an empty part, an escaped backslash, a name
    // of 256 units and a missing closing bracket each refuse the whole section.
    EXPECT_EQ(subKeys, 1u) << "refused sections create no keys";
    EXPECT_EQ(values, 0u);

    // The first change writes the valid part back and keeps the damaged file beside it.
    EXPECT_FALSE(std::filesystem::exists(stateFolder() / "registry.reg.bad"));
    ASSERT_EQ(setBytes(good, u"new", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
    std::ifstream bad(stateFolder() / "registry.reg.bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), damaged);
    EXPECT_EQ(readStore().find("orphan"), std::string::npos);
    EXPECT_NE(readStore().find("\"new\"=dword:00000002"), std::string::npos);
}

// A store that cannot be read looks empty to readers but refuses changes with ERROR_BADDB, because
// writing would replace content that was not loaded.
TEST_F(RegistryTest, StoreThatCannotBeReadIsNeverOverwritten)
{
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
            {"larger than the limit",
             [](const std::filesystem::path& p) {
                 // The head of the file is a valid section X, so the failed open of X below shows
                 // that an oversized file is not used even in part.
                 std::ofstream(p) << "[HKEY_LOCAL_MACHINE\\X]\n";
                 // One byte past 256 MiB, that is 268435457 bytes; the length is set without
                 // writing the data out.
                 std::filesystem::resize_file(p, (std::uintmax_t {256} << 20) + 1);
             }},
            {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "inside"); }},
            {"a link", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/etc/hostname", p); }},
    };
    for (const Case& c : cases) {
        platform::resetRegistryForTests();
        std::error_code ignored;
        std::filesystem::remove_all(storeFile(), ignored);
        std::filesystem::create_directories(stateFolder());
        c.make(storeFile());
        struct stat before { };
        // lstat looks at the link itself, so the link case compares the link and not the file it
        // points to.
        ASSERT_EQ(lstat(storeFile().c_str(), &before), 0) << c.what;

        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, 0, &key), ERROR_FILE_NOT_FOUND) << c.what;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Y", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_BADDB)
                << c.what;
        EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_BINARY, nullptr, 0), ERROR_BADDB) << c.what;
        struct stat after { };
        ASSERT_EQ(lstat(storeFile().c_str(), &after), 0) << c.what;
        // A replace by rename would give the name a new inode, even if the size came out the same.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
    }
}

TEST_F(RegistryTest, InterruptedWriteLeavesThePreviousStore)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Software\\Safe");
    ASSERT_EQ(setBytes(key, u"old", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    const std::string before = readStore();
    const std::filesystem::path temp = stateFolder() / "registry.reg.tmp";

    // A crash between writing the temporary file and renaming it leaves a stale temporary: the
    // store is read as before. While a writer (another process) holds the lock the temporary may
    // be its own and stays; otherwise the first use removes it, whether or not a write follows.
    std::ofstream(temp) << "[HKEY_LOCAL_MACHINE\\Half";
    platform::resetRegistryForTests();
    {
        // The lock file must exist already from the write above, as O_CREAT is not given. A flock
        // lock belongs to the open file description, so this separate descriptor can play the
        // other process and hold off the store's own locking within one process.
        const int writer = ::open((stateFolder() / "registry.lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::flock(writer, LOCK_EX), 0);
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Safe", 0, 0, &key), ERROR_SUCCESS);
        EXPECT_EQ(queryValue(key, u"old"), (Value {REG_DWORD, {1, 0, 0, 0}}));
        EXPECT_TRUE(std::filesystem::exists(temp));
        ::close(writer);
    }
    // Closing the descriptor gave up the lock, so this query is the first use that may remove the
    // stale file; a read is enough for that.
    EXPECT_EQ(queryValue(key, u"old"), (Value {REG_DWORD, {1, 0, 0, 0}}));
    EXPECT_FALSE(std::filesystem::exists(temp));
    ASSERT_EQ(setBytes(key, u"next", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(key, u"next"), ERROR_SUCCESS);
    ASSERT_EQ(readStore(), before);

    // A write that cannot complete fails, leaves the file alone and is not seen afterwards.
    std::filesystem::create_directories(temp / "blocked");
    // The folder standing at the temporary name is not empty, so it can neither be opened for
    // writing nor unlinked like a stale file.
    EXPECT_EQ(setBytes(key, u"new", REG_DWORD, {2, 0, 0, 0}), ERROR_CANTWRITE);
    EXPECT_EQ(GetLastError(), ERROR_CANTWRITE);
    EXPECT_EQ(readStore(), before);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"new", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(queryValue(key, u"old"), (Value {REG_DWORD, {1, 0, 0, 0}}));
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software"), ERROR_CANTWRITE);
    HKEY safe = nullptr;
    // The failed delete had the whole Software tree as its target, yet Safe below it still opens.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Safe", 0, 0, &safe), ERROR_SUCCESS);

    std::filesystem::remove_all(temp);
    EXPECT_EQ(setBytes(key, u"new", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
}

// Large values fill the store until the next change would make the file larger than its reader
// accepts: that change is refused as a full registry, the file and what the store shows stay as
// they were, and another reader of the file (as another process is) finds every accepted value.
TEST_F(RegistryTest, FullRegistryRefusesTheChangeThatWouldOutgrowItsReader)
{
    // A small bound is reached after a few values. Each data byte takes two hex digits and a
    // comma, so 5000 bytes make about 15000 characters of text: four values come to about 60000 of
    // the 65536 allowed, and a fifth would make about 75000.
    constexpr std::uintmax_t kBound = 64 << 10;
    constexpr size_t kValueBytes = 5000;
    platform::RegistryStore store(stateFolder(), kBound);
    const auto name = [](size_t index) { return u"v" + std::u16string(1, static_cast<char16_t>(u'a' + index)); };
    const auto setValue = [&](size_t index, size_t bytes) {
        // The callback itself returns ERROR_SUCCESS, so an ERROR_OUTOFMEMORY from write is the
        // store's own verdict on the size after the change.
        return store.write([&](platform::RegistryRoots& roots, bool& changed) -> LONG {
            changed = roots[2].obtainSubKey(u"Big").setValue(name(index), REG_BINARY,
                                                             Bytes(bytes, static_cast<BYTE>(index)));
            return ERROR_SUCCESS;
        });
    };
    // Every accepted value with its data, as a reader of the store sees them.
    const auto valuesIn = [&](platform::RegistryStore& reader) {
        std::vector<std::pair<std::u16string, Bytes>> values;
        reader.read([&](const platform::RegistryRoots& roots) -> LONG {
            // This lookup is given the folded name; a missing key leaves the list empty.
            const platform::RegistryNode* key = roots[2].findSubKey(platform::foldRegistryName(u"Big"));
            for (size_t i = 0; key && i < key->valueCount(); ++i)
                values.emplace_back(key->valueAt(i).name, key->valueAt(i).data);
            return ERROR_SUCCESS;
        });
        return values;
    };

    size_t accepted = 0;
    LONG rc;
    while ((rc = setValue(accepted, kValueBytes)) == ERROR_SUCCESS)
        ++accepted;
    EXPECT_EQ(rc, ERROR_OUTOFMEMORY);
    ASSERT_GE(accepted, 3u);
    const std::string full = readStore();
    EXPECT_LE(full.size(), kBound);
    const auto expected = valuesIn(store);
    ASSERT_EQ(expected.size(), accepted) << "the refused value is not seen";
    for (size_t i = 0; i < accepted; ++i)
        EXPECT_EQ(expected[i], std::make_pair(name(i), Bytes(kValueBytes, static_cast<BYTE>(i))));

    // A refused replacement keeps the old data; a change that frees room is accepted.
    EXPECT_EQ(setValue(0, 3 * kValueBytes), ERROR_OUTOFMEMORY);
    EXPECT_EQ(readStore(), full);
    EXPECT_EQ(valuesIn(store), expected);
    // A second store on the same folder starts without the first one's memory, so its values come
    // from the file.
    platform::RegistryStore another(stateFolder(), kBound);
    EXPECT_EQ(valuesIn(another), expected);
    // Ten bytes in place of 5000 free nearly 15000 characters, room enough for the value refused
    // before.
    EXPECT_EQ(setValue(0, 10), ERROR_SUCCESS);
    EXPECT_EQ(setValue(accepted, kValueBytes), ERROR_SUCCESS);
}

TEST(RegistryText, MangledTextNeverCrashesAndWhatIsReadWritesBackStably)
{
    std::string seed = "[HKEY_LOCAL_MACHINE\\Software\\A%0025]\n@=sz:\"x\\u0000y\"\n\"d\"=dword:0000002a\n"
                       "\"m\"=multi:\"a\",\"b\"\n\"h\"=hex(7):61,00,00\n\"q\"=qword:0102030405060708\n"
                       "[HKEY_USERS\\\xC3\xA4\xF0\x9F\x98\x80]\n\"e\"=expand:\"\\\"%p%\\\"\"\n\"b\"=hex:00,ff\n";
    // The fixed start value gives the same edits on each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 random(12345);
    // The last five bytes are fragments of UTF-8 sequences or invalid in it, so the edits also
    // break the encoding; the others are mostly characters the format itself uses.
    const std::string alphabet = "[]\\\"%=:,@;\n\r\t0aFfhexuzHKEY_(\x80\xC3\xED\xF0\xFF";
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(random() % 8);
        // The check for empty text guards the modulo below, which must not see a size of zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            case 1:
                text.erase(at, 1 + random() % 4);
                break;
            default:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            }
        }
        platform::RegistryRoots first;
        platform::RegistryTextProblems problems;
        platform::readRegistryText(text, first, problems);
        const std::string written = platform::writeRegistryText(first);

        platform::RegistryRoots second;
        platform::RegistryTextProblems none;
        platform::readRegistryText(written, second, none);
        // The mangled text may well have problems, so those of the first read are not checked, but
        // what the writer makes of the accepted part must read back without one and give the same
        // text again.
        ASSERT_EQ(none.count, 0u) << "round " << round << ":\n" << written;
        ASSERT_EQ(platform::writeRegistryText(second), written) << "round " << round;
    }
}

}  // namespace
