// The installer's translations: the "TranslationMap" reader over forged and cut maps, language
// file names, and which source a language is loaded from (a file beside the program, the language
// folder, the payload), with the bulletin's newer languages merged and queued for download, and
// translations that unpack to far more than a table holds.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ResourceWatch.h"
#include "common/TestHelpers.h"

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Exercises the installer's translations from the raw bytes of the map up to the text the user
// sees. Helpers forge maps, tables and file names byte by byte; the fixture lays them out as a
// payload archive and a language folder and hands both to InstallerTranslations through
// TranslationSources. The usual order is to lay the files, construct the object, load the map,
// merge a bulletin if there is one, and then load a language or queue downloads. The current
// translation table is shared by the whole process, so the fixture unloads it around each test.
// The last tests download over a local HTTP server and measure time, memory and scratch file size.
const std::string kDigestA(40, 'A');
const std::string kDigestB(40, 'B');
const std::string kDigestC(40, 'C');

// Writes the lowest byte first, whatever the host's byte order: 1031 is 0x0407 and comes out as 07
// 04.
void putLe(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An entry is a two-byte language id, a four-byte count of UTF-16 units and the units themselves.
// With a digest of 40 characters that makes 2 + 4 + 80 = 86 bytes, a size the cut maps below rely
// on.
std::string mapEntry(std::uint16_t id, const std::string& digest)
{
    std::string out;
    putLe(out, id, 2);
    putLe(out, digest.size(), 4);
    for (char c : digest)
        putLe(out, static_cast<unsigned char>(c), 2);
    return out;
}

// The map starts with a four-byte entry count that always matches the entries given here; tests
// that need a wrong count build the bytes themselves.
std::string translationMap(const std::vector<std::pair<std::uint16_t, std::string>>& entries)
{
    std::string out;
    putLe(out, entries.size(), 4);
    for (const auto& [id, digest] : entries)
        out += mapEntry(id, digest);
    return out;
}

// A translation table file: UTF-16 LE with a byte-order mark, source and translation in brackets.
std::string table(const std::string& source, const std::string& translation)
{
    std::string out = "\xFF\xFE";
    for (char c : "[" + source + "]\r\n[" + translation + "]\r\n")
        putLe(out, static_cast<unsigned char>(c), 2);
    return out;
}

// The "5.1" must be the installer's own version, because the parser tested below refuses a name
// with another one.
std::string nameFor(std::uint16_t id, const std::string& digest)
{
    return "lng_5.1_" + std::to_string(id) + "_" + digest + ".lng";
}

TEST(TranslationMapReader, ForgedAndCutMaps)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool complete;
        size_t entries;
    };
    // The whole map is 4 + 86 + 86 = 176 bytes. Dropping three bytes cuts the second digest, and
    // keeping 4 + 86 + 3 leaves the second entry with its id and one byte of its unit count. Both
    // cuts must still yield the first entry.
    const std::string two = translationMap({{1031, kDigestA}, {1036, kDigestB}});
    // The count promises 4294967295 entries but one follows. The reader has to stop at the end of
    // the data and keep that one, not reserve room for what the count claims.
    std::string hugeCount;
    putLe(hugeCount, 0xFFFFFFFFu, 4);
    hugeCount += mapEntry(1031, kDigestA);
    // 0xFFFFFFFF units would take twice as many bytes, a product that wraps in 32 bits to
    // 0xFFFFFFFE. Only one unit follows, so no entry may come out.
    std::string hugeUnits;
    putLe(hugeUnits, 1, 4);
    putLe(hugeUnits, 1031, 2);
    putLe(hugeUnits, 0xFFFFFFFFu, 4);
    hugeUnits += "AB";
    // The explicit length 5 keeps the zero and what follows it in the string. The entry counts
    // five units, so the map is complete, yet the digest ends at the zero and reads "AB".
    std::string zeroInside = translationMap({{1031, std::string("AB\0CD", 5)}});
    const Case cases[] = {
            {"two entries", two, true, 2},
            {"no entries", translationMap({}), true, 0},
            {"empty", "", false, 0},
            {"shorter than a count", std::string("\x01\x00\x00", 3), false, 0},
            {"a count and no entry", std::string("\x01\x00\x00\x00", 4), false, 0},
            {"count claims more entries than there are", hugeCount, false, 1},
            {"unit count past the end", hugeUnits, false, 0},
            {"cut inside the second digest", two.substr(0, two.size() - 3), false, 1},
            {"cut inside the second entry's head", two.substr(0, 4 + 86 + 3), false, 1},
            {"digest ends at its zero unit", zeroInside, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TranslationMapEntry> entries;
        EXPECT_EQ(readTranslationMap(bytesOf(c.bytes), entries), c.complete);
        ASSERT_EQ(entries.size(), c.entries);
        // The first entry is 1031 in every map here that yields one, so a partial read must still
        // deliver it intact.
        if (!entries.empty()) {
            EXPECT_EQ(entries[0].languageId, 1031);
        }
    }
    std::vector<TranslationMapEntry> entries;
    ASSERT_TRUE(readTranslationMap(bytesOf(two), entries));
    EXPECT_EQ(entries[1].languageId, 1036);
    EXPECT_EQ(entries[1].digest, CString(kDigestB.c_str()));
    ASSERT_TRUE(readTranslationMap(bytesOf(zeroInside), entries));
    EXPECT_EQ(entries[0].digest, CString(u"AB"));
}

TEST(LanguageFileName, ParsesOnlyTheInstallersOwnNames)
{
    struct Case {
        const char16_t* name;
        bool parses;
        std::uint16_t id;
        const char16_t* digest;
    };
    // The id runs to the next underscore and the rest is the digest, which may hold underscores or
    // be empty. Ids keep their low 16 bits: 66567 is 65536 + 1031 and gives 1031. Text that is no
    // number gives 0, but a missing id is refused. Prefix, version and extension must match
    // exactly, including case.
    const Case cases[] = {
            {u"lng_5.1_1031_ABC.lng", true, 1031, u"ABC"},
            {u"lng_5.1_1031_a_b.lng", true, 1031, u"a_b"},
            {u"lng_5.1_66567_x.lng", true, 1031, u"x"},
            {u"lng_5.1_x_y.lng", true, 0, u"y"},
            {u"lng_5.1_1031_.lng", true, 1031, u""},
            {u"lng_5.1__ABC.lng", false, 0, u""},
            {u"lng_5.1_1031ABC.lng", false, 0, u""},
            {u"lng_5.1_1031_ABC.LNG", false, 0, u""},
            {u"LNG_5.1_1031_ABC.lng", false, 0, u""},
            {u"lng_5.2_1031_ABC.lng", false, 0, u""},
            {u"lng_5.1_.lng", false, 0, u""},
            {u"lng_5.1_lng", false, 0, u""},
            {u"", false, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(c.name));
        std::uint16_t id = 0;
        CString digest;
        ASSERT_EQ(parseLanguageFileName(c.name, id, digest), c.parses);
        if (c.parses) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(digest, CString(c.digest));
        }
    }
}

class TranslationsTest : public ::testing::Test {
protected:
    // The table written here stands for the language that was current before a change. Unloading
    // first keeps a table from an earlier test out of this one.
    void SetUp() override
    {
        device.write("Work/previous.lng", table("Next", "Vorher"));
        unloadXlateTable();
    }
    // Unloading has to come before the fixture's members are destroyed, since the current table
    // may still map a file on the device.
    void TearDown() override { unloadXlateTable(); }

    // The payload: a map, LZMA-compressed translations of 1036 and 1031, and the extra entries.
    void writePayload(const std::string& map, const std::vector<TestEntry>& extra = {})
    {
        std::vector<TestEntry> entries;
        // An empty string leaves the map entry out altogether, which differs from a map that is
        // present and lists no languages.
        if (!map.empty())
            entries.push_back({u"TranslationMap", ARCHIVE_METHOD_STORED, map});
        // The German payload text differs from the folder's "Weiter", so the text shown tells
        // which source was used.
        for (const auto& [name, text] : {std::pair {u"Translation_1036", table("Next", "Suivant")},
                                         std::pair {u"Translation_1031", table("Next", "Weiter (Paket)")}})
            entries.push_back({name, ARCHIVE_METHOD_LZMA, xzLzma(device.host("scratch"), text), text.size()});
        entries.insert(entries.end(), extra.begin(), extra.end());
        device.writeArchive("setup.kxres", entries);
        int error = -1;
        ASSERT_TRUE(archive.open(u"\\setup.kxres", error));
    }
    // A language file in the folder: the table as an LZMA-alone stream.
    void writeLanguageFile(std::uint16_t id, const std::string& digest, const std::string& translation)
    {
        device.write("Install/lng/" + nameFor(id, digest), xzLzma(device.host("scratch3"), table("Next", translation)));
    }
    TranslationSources sources()
    {
        TranslationSources s;
        s.hal = device.hal;
        s.archive = &archive;
        s.installFolder = u"\\Install";
        s.workFolder = u"\\Work";
        // Stands in for the translation files beside the program: it notes the language asked for
        // and answers as the test has set. It captures the fixture, so the sources must not
        // outlive it.
        s.applyProgramTranslation = [this](std::uint16_t id) {
            programAsked.push_back(id);
            return programHasTranslation;
        };
        return s;
    }
    // Without a table, xlateText gives back its source, so "Next" means that no translation is
    // active.
    static std::string shown() { return platform::utf16ToUtf8Lossy(xlateText(u"Next").str()); }

    ArchiveDevice device;
    PayloadArchive archive {device.hal};
    std::vector<std::uint16_t> programAsked;
    bool programHasTranslation = false;
};

TEST_F(TranslationsTest, DiskFilesKeepTheirDigestOverTheMap)
{
    // The map lists 1031 twice, with digests B and C, while the folder holds digest A. The file on
    // disk has to win over both.
    writePayload(translationMap({{1031, kDigestB}, {1036, kDigestC}, {1031, kDigestC}}));
    writeLanguageFile(1031, kDigestA, "Weiter");
    device.write("Install/lng/readme.txt", "not a language");
    // The name is a valid language file name, but it belongs to a directory, so 1049 must not be
    // listed.
    device.mkdir("Install/lng/" + nameFor(1049, kDigestA));
    InstallerTranslations translations(sources(), true);
    ASSERT_TRUE(translations.loadTranslationMap());
    CString digest;
    TranslationState state;
    ASSERT_TRUE(translations.getLanguage(1031, digest, state));
    EXPECT_EQ(digest, CString(kDigestA.c_str()));
    EXPECT_EQ(state, TranslationState::OnDisk);
    ASSERT_TRUE(translations.getLanguage(1036, digest, state));
    EXPECT_EQ(digest, CString(kDigestC.c_str()));
    EXPECT_EQ(state, TranslationState::Payload);
    EXPECT_FALSE(translations.getLanguage(1049, digest, state));
}

TEST_F(TranslationsTest, MissingOrCutMapKeepsWhatWasFound)
{
    // No map entry is written to the payload, so loading the map fails; the language found in the
    // folder must remain known.
    writePayload("");
    writeLanguageFile(1031, kDigestA, "Weiter");
    InstallerTranslations translations(sources(), true);
    EXPECT_TRUE(std::filesystem::is_directory(device.host("Install/lng")));
    EXPECT_FALSE(translations.loadTranslationMap());
    CString digest;
    TranslationState state;
    EXPECT_TRUE(translations.getLanguage(1031, digest, state));

    ArchiveDevice other;
    PayloadArchive cutArchive(other.hal);
    // Dropping the last byte cuts the digest of 1034. The load reports failure, but 1036 was read
    // completely before that and stays listed.
    const std::string map = translationMap({{1036, kDigestC}, {1034, kDigestB}});
    other.writeArchive("setup.kxres", {{u"TranslationMap", ARCHIVE_METHOD_STORED, map.substr(0, map.size() - 1)}});
    int error = -1;
    ASSERT_TRUE(cutArchive.open(u"\\setup.kxres", error));
    TranslationSources s;
    s.hal = other.hal;
    s.archive = &cutArchive;
    s.installFolder = u"\\Install";
    InstallerTranslations cut(s, true);
    EXPECT_FALSE(cut.loadTranslationMap());
    EXPECT_TRUE(cut.getLanguage(1036, digest, state));
    EXPECT_FALSE(cut.getLanguage(1034, digest, state));
}

// Which source each language ends up translated from; the scratch file never stays.
TEST_F(TranslationsTest, LoadLanguageTakesTheFirstSourceThatWorks)
{
    // 1040 is listed here while writePayload adds no translation for it, which gives the last case
    // a language whose sources all fail.
    writePayload(translationMap({{1031, kDigestB}, {1036, kDigestC}, {1040, kDigestC}}));
    struct Case {
        const char* name;
        std::uint16_t id;
        std::function<void()> lay;
        bool program;
        std::string expected;
    };
    const Case cases[] = {
            {"payload only", 1036, [] {}, false, "Suivant"},
            {"language folder first", 1031, [&] { writeLanguageFile(1031, kDigestA, "Weiter"); }, false, "Weiter"},
            {"damaged folder file falls back to the payload", 1031,
             [&] { device.write("Install/lng/" + nameFor(1031, kDigestA), "not lzma"); }, false, "Weiter (Paket)"},
            {"a file beside the program wins", 1031, [&] { writeLanguageFile(1031, kDigestA, "Weiter"); }, true,
             "Next"},
            {"English stays untranslated", 1033, [] {}, false, "Next"},
            {"unknown language", 1049, [] {}, false, "Next"},
            {"listed without a payload entry: a scratch file left behind is not taken", 1040,
             [&] { device.write("Work/CurrentLang.lng", table("Next", "Stale")); }, false, "Next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Language files of the previous case would otherwise be found again.
        std::filesystem::remove_all(device.host("Install/lng"));
        c.lay();
        programHasTranslation = c.program;
        programAsked.clear();
        InstallerTranslations translations(sources(), true);
        translations.loadTranslationMap();
        // The table of the language before must not survive the change.
        ASSERT_TRUE(loadXlateTable(u"\\Work\\previous.lng"));
        translations.loadLanguage(c.id);
        EXPECT_EQ(shown(), c.expected);
        // The program is asked exactly once whichever source wins, and for English too.
        EXPECT_EQ(programAsked, std::vector<std::uint16_t> {c.id});
        // The scratch file stays only while the current table maps it.
        EXPECT_EQ(device.exists("Work/CurrentLang.lng"), currentXlateTable() != nullptr);
    }
}

UpdateBulletin bulletinOf(const char16_t* version, const std::vector<BulletinInstallerLanguage>& languages)
{
    UpdateBulletin bulletin;
    bulletin.setInstallerVersion(VersionNumber(CString(version)));
    for (const BulletinInstallerLanguage& language : languages)
        bulletin.addInstallerLanguage(std::make_shared<BulletinInstallerLanguage>(language));
    return bulletin;
}

// Follows a matching bulletin from the merge to the download queue. For 1031 the folder holds
// files A and B and the bulletin names B, so A is deleted. For 1036 the bulletin's digest C
// replaces A from the payload and the state becomes announced, since no such file is on disk yet.
TEST_F(TranslationsTest, BulletinMergeKeepsTheAnnouncedFileAndQueuesMissingOnes)
{
    writePayload(translationMap({{1036, kDigestA}}));
    writeLanguageFile(1031, kDigestA, "Alt");
    writeLanguageFile(1031, kDigestB, "Neu");
    // The digest becomes part of a file name, so the one for 1040, which contains path separators,
    // must not be taken and its language stays unknown.
    const UpdateBulletin bulletin =
            bulletinOf(u"5.1", {{1031, CString(kDigestB.c_str()), u"http://u.invalid/de.lng"},
                                {1036, CString(kDigestC.c_str()), u"http://u.invalid/fr.lng"},
                                {1040, CString(u"..\\..\\..\\Windows\\evil"), u"http://u.invalid/it.lng"}});

    InstallerTranslations translations(sources(), true);
    ASSERT_TRUE(translations.loadTranslationMap());
    translations.mergeBulletinLanguages(bulletin);
    EXPECT_FALSE(device.exists("Install/lng/" + nameFor(1031, kDigestA)));
    EXPECT_TRUE(device.exists("Install/lng/" + nameFor(1031, kDigestB)));
    CString digest;
    TranslationState state;
    ASSERT_TRUE(translations.getLanguage(1036, digest, state));
    EXPECT_EQ(state, TranslationState::Announced);
    EXPECT_EQ(digest, CString(kDigestC.c_str()));
    EXPECT_FALSE(translations.getLanguage(1040, digest, state));

    LanguageDownloads downloads(nullptr, nullptr, device.hal);
    // A leftover record shows that queueing starts from an empty list: the count must be 1 and
    // record 0 must be the new one.
    downloads.add(u"\\stale", 1, u"", u"");
    ASSERT_EQ(translations.queueLanguageDownloads(downloads, bulletin), 1);
    const LanguageDownload& record = downloads.at(0);
    EXPECT_EQ(record.getLanguageId(), 1036);
    EXPECT_EQ(record.getDigest(), CString(kDigestC.c_str()));
    EXPECT_EQ(record.getUrl(), CString(u"http://u.invalid/fr.lng"));
    EXPECT_EQ(record.getTargetPath(), CString(("\\Install/lng/" + nameFor(1036, kDigestC)).c_str()));

    // Once the file is there, nothing is queued for it.
    writeLanguageFile(1036, kDigestC, "Suivant");
    // The file is looked for again at this point, so writing it after the merge is enough to leave
    // the queue empty.
    EXPECT_EQ(translations.queueLanguageDownloads(downloads, bulletin), 0);
    EXPECT_EQ(downloads.getCount(), 0);

    // The newer file is what loads.
    translations.loadLanguage(1031);
    EXPECT_EQ(shown(), "Neu");
}

// A bulletin counts only when its installer version equals 5.1 and its use is allowed; 5.1.1 is
// already another version. Digest C is on disk for neither language, so a merge by mistake would
// show as a changed state, a deleted file or a queued download.
TEST_F(TranslationsTest, BulletinOfAnotherVersionOrWithoutConsentChangesNothing)
{
    writePayload(translationMap({{1036, kDigestA}}));
    writeLanguageFile(1031, kDigestA, "Alt");
    writeLanguageFile(1031, kDigestB, "Neu");
    const std::vector<BulletinInstallerLanguage> languages = {{1031, CString(kDigestC.c_str()), u"http://u/de"},
                                                              {1036, CString(kDigestC.c_str()), u"http://u/fr"}};
    struct Case {
        const char* name;
        const char16_t* version;
        bool useBulletin;
    };
    for (const Case& c : {Case {"version 5.2", u"5.2", true}, Case {"version 5.1.1", u"5.1.1", true},
                          Case {"not allowed", u"5.1", false}}) {
        SCOPED_TRACE(c.name);
        InstallerTranslations translations(sources(), c.useBulletin);
        translations.loadTranslationMap();
        translations.mergeBulletinLanguages(bulletinOf(c.version, languages));
        CString digest;
        TranslationState state;
        ASSERT_TRUE(translations.getLanguage(1036, digest, state));
        EXPECT_EQ(state, TranslationState::Payload);
        EXPECT_TRUE(device.exists("Install/lng/" + nameFor(1031, kDigestA)));
        EXPECT_TRUE(device.exists("Install/lng/" + nameFor(1031, kDigestB)));
        LanguageDownloads downloads(nullptr, nullptr, device.hal);
        EXPECT_EQ(translations.queueLanguageDownloads(downloads, bulletinOf(c.version, languages)), 0);
    }
}

// The page's side of the language downloads: only their end.
class DownloadsEnd : public DownloadListener {
public:
    void onContentLength(DownloadJob&, std::uint64_t) override { }
    void onStart(DownloadJob&) override { }
    bool onData(DownloadJob&, std::uint64_t, const BYTE*) override { return true; }
    // The end may be reported from a thread other than the waiting one, so the code is set under
    // the lock before the waiter is woken.
    void onFinished(DownloadJob&, int code, bool&) override
    {
        std::lock_guard lock(mutex_);
        code_ = code;
        ended_.notify_all();
    }
    // The end's code, or -1 when none came within ten seconds.
    int wait()
    {
        std::unique_lock lock(mutex_);
        // The condition looks at the code itself, so an end that came before the wait is not
        // missed and a spurious wake-up does not count as one.
        ended_.wait_for(lock, std::chrono::seconds(10), [this] { return code_ >= 0; });
        return code_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int code_ = -1;
};

// A translation whose one entry is followed by 64 MiB of zero bytes: a few kilobytes stored, as
// xz writes it (no size in the header, an end marker).
constexpr std::uint64_t kBombPadding = std::uint64_t(64) << 20;
// "Bombe" would appear on screen if such a table were loaded after all; no case expects it.
const std::string kBombTable = table("Next", "Bombe");

// Packing 64 MiB takes time, so it is done on the first call only. Later calls return the same
// bytes and ignore their path.
const std::string& storedBomb(const std::filesystem::path& scratch)
{
    static const std::string stored = [&] {
        std::string text = kBombTable;
        text.resize(text.size() + kBombPadding, '\0');
        std::string packed = xzLzma(scratch, text);
        std::filesystem::remove(scratch);
        return packed;
    }();
    return stored;
}

// The same stream with its decoded size in its header.
std::string withRecordedSize(std::string stream)
{
    // In an LZMA-alone header one property byte and four bytes of dictionary size come first, so
    // the decoded size fills the eight bytes from offset 5, lowest byte first. The real size is
    // recorded, which lets a reader know it before decoding.
    const std::uint64_t size = kBombTable.size() + kBombPadding;
    for (int i = 0; i < 8; ++i)
        stream[5 + i] = static_cast<char>(size >> (8 * i));
    return stream;
}

// Whichever way such a translation comes, it is refused while it unpacks: the scratch file never
// grows past the limit, memory stays low, and the language falls back as for a damaged file.
TEST_F(TranslationsTest, TranslationThatUnpacksPastTheLimitIsRefusedWhileItUnpacks)
{
    const std::string bomb = storedBomb(device.host("scratch"));
    // The oversized entry is added for 1040 only. 1031 keeps its good payload translation, so that
    // language has something to fall back to.
    writePayload(translationMap({{1031, kDigestB}, {1040, kDigestC}}),
                 {{u"Translation_1040", ARCHIVE_METHOD_LZMA, bomb, kBombTable.size() + kBombPadding}});
    TestHttpServer server(device.host("served").string());
    // The bulletin announces the file; the prerequisites page downloads it into the folder.
    const auto download = [&] {
        writeHostFile(device.host("served") / "lang1031.lzma", bomb);
        Sha1 sha;
        // The digest is taken over the packed bytes, as they are served. It therefore matches the
        // file, and the refusal has to come from unpacking and not from the download.
        sha.update(reinterpret_cast<const std::uint8_t*>(bomb.data()), bomb.size());
        const UpdateBulletin bulletin = bulletinOf(
                u"5.1", {{1031, sha.hexDigest(Sha1::kDigestSize), wide(server.url("/files/lang1031.lzma"))}});
        InstallerTranslations translations(sources(), true);
        translations.loadTranslationMap();
        translations.mergeBulletinLanguages(bulletin);
        Downloader downloader;
        DownloadsEnd page;
        LanguageDownloads downloads(&downloader, &page, device.hal);
        ASSERT_EQ(translations.queueLanguageDownloads(downloads, bulletin), 1);
        downloads.startAll();
        // Waiting here keeps the downloader, the listener and the list alive until the transfer
        // has ended; code 0 is success.
        ASSERT_EQ(page.wait(), 0);
    };
    struct Case {
        const char* name;
        std::uint16_t id;
        std::function<void()> lay;
        std::string expected;
    };
    // The first two cases put the oversized file in the folder, without and with a recorded size,
    // and fall back to the payload's German text. For 1040 the payload itself is the oversized
    // source and nothing follows it, so the text stays untranslated.
    const Case cases[] = {
            {"downloaded from the bulletin", 1031, download, "Weiter (Paket)"},
            {"in the language folder with its size recorded", 1031,
             [&] { device.write("Install/lng/" + nameFor(1031, kDigestA), withRecordedSize(bomb)); },
             "Weiter (Paket)"},
            {"the payload's own entry", 1040, [] {}, "Next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(device.host("Install/lng"));
        c.lay();
        LogCapture log;
        // The measurements start after the case is laid out, so packing and downloading the file
        // do not count towards memory or time.
        const MemoryPeak memory;
        FileWatch scratch(device.host("Work/CurrentLang.lng"));
        const auto began = std::chrono::steady_clock::now();
        {
            // The inner block destroys the object before the results are read.
            InstallerTranslations translations(sources(), true);
            translations.loadTranslationMap();
            translations.loadLanguage(c.id);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
        // The limit is 4194304 bytes, or 4 MiB, against 64 MiB of padding, so a check made only
        // after unpacking would exceed it. Less than 16 MiB of extra memory likewise rules out
        // holding the whole text.
        EXPECT_LE(scratch.stop(), kMaxTranslationFileBytes);
        EXPECT_LT(memory.risenMiB(), 16u);
        EXPECT_EQ(shown(), c.expected);
        // The message ties the fallback to the size limit; without it, a file refused for another
        // reason would pass the text check too.
        EXPECT_TRUE(log.has("unpacks to more than 4194304 bytes"));
        EXPECT_EQ(device.exists("Work/CurrentLang.lng"), currentXlateTable() != nullptr);
    }
}

// The list can be filled, read and cleared with no downloader, listener or hal, because adding a
// record starts nothing: its job is still empty.
TEST(LanguageDownloadList, AddsInOrderAndClears)
{
    LanguageDownloads downloads(nullptr, nullptr, nullptr);
    EXPECT_EQ(downloads.getCount(), 0);
    downloads.add(u"\\a.lng", 1031, u"D1", u"http://x/a");
    downloads.add(u"\\b.lng", 1036, u"D2", u"http://x/b");
    ASSERT_EQ(downloads.getCount(), 2);
    EXPECT_EQ(downloads.at(1).getTargetPath(), CString(u"\\b.lng"));
    EXPECT_EQ(downloads.at(0).getUrl(), CString(u"http://x/a"));
    EXPECT_FALSE(downloads.at(0).getJob());
    downloads.clear();
    EXPECT_EQ(downloads.getCount(), 0);
}

}  // namespace
