// Reading and writing ini files: the line syntax, the three text formats, round trips, and saves
// that are whole or nothing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zellibs/zelutils/ini/IniFile.h"
#include "zelutils/fs/TestDevice.h"
#include "zelutils/text/CStringPrinter.h"
#include "zelutils/text/Utf16LeBytes.h"

namespace {

// The map as a list of (section, key, value), in map order.
std::vector<std::u16string> flatten(const IniSectionMap& map)
{
    // A section without keys still leaves its "[name]" entry, and keys that stand before any
    // header appear under "[]". Each entry is one flat string, so "k = v" may mean the key "k "
    // with the value " v".
    std::vector<std::u16string> out;
    for (const auto& [name, section] : map.sections()) {
        out.push_back(u"[" + name.str() + u"]");
        for (const auto& [key, value] : section.keys())
            out.push_back(key.str() + u"=" + value.str());
    }
    return out;
}

}  // namespace

TEST(IniFile, ReadsKeysSectionsAndContinuationsAsWritten)
{
    // In the blank-only case "b=2" lands in the unnamed section, because the line " \t " has
    // closed "[S]". Empty lines have no such effect, since a run of CR and LF counts as a single
    // break. The NUL case gives its length, 19, so that the string goes on past the NUL.
    TestDevice device;
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::u16string> expected;  // flatten() of the loaded map
    } cases[] = {
            {"blanks around '=' belong to key and value", "key = value", {u"[]", u"key = value"}},
            {"only the first '=' splits", "a=b=c", {u"[]", u"a=b=c"}},
            {"empty value", "a=", {u"[]", u"a="}},
            {"section keys", "[Settings]\r\nLastDumpIndex=3\r\n", {u"[Settings]", u"LastDumpIndex=3"}},
            {"a later key replaces an earlier one", "[S]\na=1\na=2\n", {u"[S]", u"a=2"}},
            {"continuation line appends to the key read last", "path=C:\r\nmore\r\n", {u"[]", u"path=C:more"}},
            {"continuation after a header is dropped", "[A]\nk=1\n[B]\nmore\n", {u"[A]", u"k=1", u"[B]"}},
            {"a blank-only line ends the section", "[S]\na=1\n \t \nb=2\n", {u"[]", u"b=2", u"[S]", u"a=1"}},
            {"comments are skipped", "#x\n/ empty\n;[not a header\n[S]\n", {u"[S]"}},
            {"section names keep inner text untrimmed", "[ S]x] \t\nk=v", {u"[ S]x]", u"k=v"}},
            {"runs of CR and LF are one break", "\r\n\r\n\n\ra=1\r\r\n\nb=2", {u"[]", u"a=1", u"b=2"}},
            {"a NUL ends the text", std::string("a=1\r\n\0!!! not read", 19), {u"[]", u"a=1"}},
            {"keys may begin with a digit or '_'", "_x=1\n9=2", {u"[]", u"9=2", u"_x=1"}},
    };
    for (const auto& c : cases) {
        device.write(u"\\t.ini", c.content);
        IniSectionMap map;
        // Starting from another value shows that the load itself reported TEXT_FILE_ANSI.
        TextFileFormat format = TEXT_FILE_OTHER;
        EXPECT_TRUE(loadIniFile(u"\\t.ini", map, &format)) << c.name;
        EXPECT_EQ(c.expected, flatten(map)) << c.name;
        EXPECT_EQ(TEXT_FILE_ANSI, format) << c.name;
    }
}

TEST(IniFile, RefusesMalformedLinesAndKeepsWhatCameBefore)
{
    // The loader stops at the first bad line and keeps what it had read by then. In the last case
    // "a=1" stays, "!b=2" is refused and "c=3" is never reached.
    TestDevice device;
    struct Case {
        const char* content;
        std::vector<std::u16string> before;  // what the map holds after the failed load
    } cases[] = {
            {"a=1\n  x\n", {u"[]", u"a=1"}},       // indented content
            {"a=1\n\\path=x\n", {u"[]", u"a=1"}},  // a line may not begin with "\"
            {"[S\n", {}},                          // header without "]"
            {"[]\n", {}},                          // empty section name
            {"[S] x\n", {}},                       // text after the "]"
            {"more\n", {}},                        // continuation without a key
            {"=x\n", {}},
            {"[S]\na=1\n!b=2\nc=3\n", {u"[S]", u"a=1"}},
    };
    for (const auto& c : cases) {
        device.write(u"\\bad.ini", c.content);
        IniSectionMap map;
        // This entry is in none of the expected lists: a load that fails on a malformed line has
        // already dropped the map's former content.
        map.setString(u"old", u"k", u"v");
        TextFileFormat format = TEXT_FILE_OTHER;
        EXPECT_FALSE(loadIniFile(u"\\bad.ini", map, &format)) << c.content;
        EXPECT_EQ(c.before, flatten(map)) << c.content;
        EXPECT_EQ(TEXT_FILE_OTHER, format) << "the format is reported only on success";
    }
}

TEST(IniFile, UnreadableFileFailsAndLeavesTheMapUntouched)
{
    TestDevice device;
    device.write(u"\\empty.ini", "");  // an empty file cannot be mapped
    // A folder has a name that exists but no text to read, so it must fail like a missing file.
    device.makeFolder(u"\\folder.ini");
    for (const char16_t* path : {u"\\missing.ini", u"\\empty.ini", u"\\folder.ini"}) {
        IniSectionMap map;
        map.setString(u"S", u"k", u"v");
        // Unlike a malformed line, a file that cannot be read at all must not cost the caller the
        // map it already has, so the whole map is compared with its earlier state.
        IniSectionMap before = map;
        EXPECT_FALSE(loadIniFile(path, map, nullptr)) << toUtf8(CString(path));
        EXPECT_EQ(before, map) << toUtf8(CString(path));
    }
}

TEST(IniFile, DetectsTheTextFormat)
{
    TestDevice device;
    struct Case {
        const char* name;
        std::string content;
        TextFileFormat format;
    } cases[] = {
            {"UTF-16 LE with mark", "\xFF\xFE" + utf16le(u"[S\u00e9]\r\nk=\u65e5\u672c\r\n"), TEXT_FILE_UTF16LE},
            {"UTF-16 LE without mark", utf16le(u"[S\u00e9]\r\nk=\u65e5\u672c\r\n"), TEXT_FILE_UTF16LE},
            {"UTF-8 with mark", "\xEF\xBB\xBF[S\xC3\xA9]\r\nk=\xE6\x97\xA5\xE6\x9C\xAC\r\n", TEXT_FILE_UTF8},
    };
    for (const auto& c : cases) {
        // The second case has no mark, so its format has to be recognised from the bytes alone.
        // Section name and value both hold characters outside ASCII, so a wrong guess would make
        // the lookup below fail as well.
        device.write(u"\\f.ini", c.content);
        IniSectionMap map;
        TextFileFormat format = TEXT_FILE_OTHER;
        ASSERT_TRUE(loadIniFile(u"\\f.ini", map, &format)) << c.name;
        EXPECT_EQ(c.format, format) << c.name;
        CString value;
        EXPECT_TRUE(map.getString(u"S\u00e9", u"k", value)) << c.name;
        EXPECT_EQ(CString(u"\u65e5\u672c"), value) << c.name;
    }
    // 8-bit text is read in the device's ANSI code page (1252 by default).
    device.write(u"\\a.ini", "[S\xE9]\r\nk=\xC4\r\n");
    IniSectionMap map;
    TextFileFormat format = TEXT_FILE_OTHER;
    ASSERT_TRUE(loadIniFile(u"\\a.ini", map, &format));
    EXPECT_EQ(TEXT_FILE_ANSI, format);
    CString value;
    // The bytes E9 and C4 become U+00E9 and U+00C4. Neither is followed by a UTF-8 continuation
    // byte, so this text could not pass as UTF-8.
    EXPECT_TRUE(map.getString(u"S\u00e9", u"k", value));
    EXPECT_EQ(CString(u"\u00c4"), value);
}

TEST(IniFile, RefusesUtf8TextThatIsNotValid)
{
    TestDevice device;
    // C3 opens a two-byte sequence, but 28 is a plain "(" and cannot continue it. The mark has
    // already declared UTF-8, so the load fails instead of falling back to the ANSI code page.
    device.write(u"\\u.ini", "\xEF\xBB\xBFk=\xC3\x28\r\n");
    IniSectionMap map;
    EXPECT_FALSE(loadIniFile(u"\\u.ini", map, nullptr));
}

TEST(IniFile, WritesTheDocumentedFormByteForByte)
{
    TestDevice device;
    // The entries are set in another order than they are written. The unnamed section comes first
    // and without a header, then "Empty" before "Sec", and every section ends with an empty line.
    IniSectionMap map;
    map.setString(u"", u"loose", u"1");
    map.setString(u"Sec", u"a", u"x=y");
    map.setString(u"Sec", u"B", u" b ");
    map.setString(u"Empty", u"k", u"");
    const std::string text = "loose=1\r\n\r\n"
                             "[Empty]\r\nk=\r\n\r\n"
                             "[Sec]\r\nB= b \r\na=x=y\r\n\r\n";  // keys in code-unit order: "B" before "a"
    // The text is pure ASCII, so the 8-bit and UTF-8 forms differ only in the mark, and widening
    // it byte by byte gives correct UTF-16.
    struct Case {
        TextFileFormat format;
        std::string bytes;
    } cases[] = {
            {TEXT_FILE_ANSI, text},
            {TEXT_FILE_OTHER, text},
            {static_cast<TextFileFormat>(7), text},  // any other code is 8-bit text as well
            {TEXT_FILE_UTF8, "\xEF\xBB\xBF" + text},
            {TEXT_FILE_UTF16LE, "\xFF\xFE" + utf16le(std::u16string(text.begin(), text.end()))},
    };
    for (const auto& c : cases) {
        // Nothing has made "\out\sub" before the first save, so saveIniFile has to create the
        // missing folders itself. The later cases replace the file that the case before them left.
        ASSERT_TRUE(saveIniFile(u"\\out\\sub\\w.ini", map, c.format)) << c.format;
        EXPECT_EQ(c.bytes, device.read(u"\\out\\sub\\w.ini")) << c.format;
    }
}

TEST(IniFile, EmptyMapIsWrittenAsACommentAndReadBackEmpty)
{
    TestDevice device;
    IniSectionMap onlyLooseSection;  // the section of keys before any header, without keys
    onlyLooseSection.section(CString());
    for (const IniSectionMap& empty : {IniSectionMap(), onlyLooseSection}) {
        ASSERT_TRUE(saveIniFile(u"\\e.ini", empty, TEXT_FILE_ANSI));
        // An empty file could not be loaded again, so an empty map needs some text. A line that
        // begins with "/" is skipped as a comment, which makes this one read back as no sections
        // at all.
        EXPECT_EQ("/ empty", device.read(u"\\e.ini"));
        IniSectionMap map;
        // The load below has to remove this key, or the map would not be empty afterwards.
        map.setString(u"S", u"k", u"v");
        EXPECT_TRUE(loadIniFile(u"\\e.ini", map, nullptr));
        EXPECT_TRUE(map.empty());
    }
}

TEST(IniFile, SurvivesALoadSaveLoadCycleInEveryFormat)
{
    TestDevice device;
    // Keys before, between and after sections, a continuation, odd names and a section without
    // keys; the last value needs the format's own characters.
    auto text = [](std::u16string_view value) {
        // The line holding one blank closes "[B]", so "after=blank" joins "top=1" in the unnamed
        // section. "[a]x]" names the section "a]x", "more" is appended to "C:", and "_k = spaced =
        // " splits at its first "=" into "_k " and " spaced = ".
        return u"top=1\r\n[B]\r\nz=last\r\n_k = spaced = \r\n \r\nafter=blank\r\n[a]x]\r\nv=C:\r\n"
               u"more\r\n[No keys]\r\n[T]\r\ntext=" +
               std::u16string(value) + u"\r\n";
    };
    struct Case {
        TextFileFormat format;
        std::string bytes;
        const char16_t* value;
    } cases[] = {
            {TEXT_FILE_ANSI,
             "top=1\r\n[B]\r\nz=last\r\n_k = spaced = \r\n \r\nafter=blank\r\n[a]x]\r\nv=C:\r\n"
             "more\r\n[No keys]\r\n[T]\r\ntext=\xE9\xC4\r\n",
             u"\u00e9\u00c4"},
            {TEXT_FILE_UTF8, "\xEF\xBB\xBF" + toUtf8(CString(text(u"\u65e5\u672c\U0001F600"))),
             u"\u65e5\u672c\U0001F600"},
            {TEXT_FILE_UTF16LE, "\xFF\xFE" + utf16le(text(u"\u65e5\u672c\U0001F600")), u"\u65e5\u672c\U0001F600"},
    };
    for (const auto& c : cases) {
        // This is map order, not file order: names and keys compare by code unit, so "B", "N" and
        // "T" come before "a", and "_" comes before "z".
        const std::vector<std::u16string> expected = {u"[]",
                                                      u"after=blank",
                                                      u"top=1",
                                                      u"[B]",
                                                      u"_k = spaced = ",
                                                      u"z=last",
                                                      u"[No keys]",
                                                      u"[T]",
                                                      u"text=" + std::u16string(c.value),
                                                      u"[a]x]",
                                                      u"v=C:more"};
        device.write(u"\\in.ini", c.bytes);
        IniSectionMap first;
        TextFileFormat format = TEXT_FILE_OTHER;
        ASSERT_TRUE(loadIniFile(u"\\in.ini", first, &format)) << c.format;
        EXPECT_EQ(c.format, format);
        EXPECT_EQ(expected, flatten(first)) << c.format;

        // The format that the load reported goes back into the save, as a program would do to keep
        // a file in its own encoding.
        ASSERT_TRUE(saveIniFile(u"\\rt.ini", first, format)) << c.format;
        IniSectionMap second;
        TextFileFormat again = TEXT_FILE_OTHER;
        ASSERT_TRUE(loadIniFile(u"\\rt.ini", second, &again)) << c.format;
        EXPECT_EQ(c.format, again);
        // The two files need not match byte for byte, since the saved one is sorted and has its
        // continuation joined to the value. Only the maps must be equal.
        EXPECT_EQ(first, second) << c.format;
        EXPECT_EQ(expected, flatten(second)) << c.format;
    }
}

TEST(IniFile, SaveFailsWhenTheFileCannotBeCreated)
{
    TestDevice device;
    // A plain file takes the name that would have to be a folder, so the path below it can't be
    // created.
    device.write(u"\\blocker", "a file where a folder is needed");
    IniSectionMap map;
    map.setString(u"S", u"k", u"v");
    EXPECT_FALSE(saveIniFile(u"\\blocker\\x.ini", map, TEXT_FILE_UTF8));
    // Here the parent folder is fine but the target name belongs to a folder. The new text can be
    // written under "dir.ini.new" and yet not take the target's place, so that file has to be
    // removed again.
    device.makeFolder(u"\\dir.ini");
    EXPECT_FALSE(saveIniFile(u"\\dir.ini", map, TEXT_FILE_UTF8));
    EXPECT_FALSE(device.exists(u"\\dir.ini.new")) << "the written file goes when it cannot take the place";
}

TEST(IniFile, AKillDuringASaveLeavesTheOldFileOrTheWholeNewOne)
{
    TestDevice device;
    IniSectionMap small;
    small.setString(u"S", u"k", u"old");
    ASSERT_TRUE(saveIniFile(u"\\state.ini", small, TEXT_FILE_UTF16LE));
    // The old bytes serve twice: their size shows the parent when the file has changed, and their
    // content decides at the end which map to expect.
    const std::string old = device.read(u"\\state.ini");
    // Large enough that the write takes a while: a kill lands inside it.
    IniSectionMap large;
    // Each line is about 48 UTF-16 units, for example "k1234=", 40 letters and CR LF, so the whole
    // file comes to nearly a million bytes.
    for (int i = 0; i < 10000; ++i) {
        CString key;
        key.Format(u"k%d", i);
        large.setString(u"S", key, CString(std::u16string(40, u'n')));
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves through _exit, which runs no destructors or exit handlers, so the
        // test's own teardown happens only in the parent.
        saveIniFile(u"\\state.ini", large, TEXT_FILE_UTF16LE);
        ::_exit(0);
    }
    // Kill the moment the file is no longer the old one.
    const std::filesystem::path target = device.host(u"\\state.ini");
    std::error_code ec;
    const auto start = std::chrono::steady_clock::now();
    // The time limit keeps the test from hanging should the file never change.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        // With an error code the call does not throw. A file that cannot be examined at this
        // moment counts as changed and ends the loop too.
        const auto size = std::filesystem::file_size(target, ec);
        if (ec || size != old.size())
            break;
    }
    ::kill(child, SIGKILL);
    // Once the child has been waited for, nothing can alter the file while it is checked.
    int status = 0;
    ::waitpid(child, &status, 0);
    IniSectionMap read;
    ASSERT_TRUE(loadIniFile(u"\\state.ini", read, nullptr));
    // A file that still has the old bytes must load as the small map, and whatever else is there
    // must load as the complete large one. A half-written file would match neither.
    EXPECT_EQ(flatten(device.read(u"\\state.ini") == old ? small : large), flatten(read));
}

TEST(IniFile, MapThatWouldNotReadBackFailsTheSaveAndKeepsTheOldFile)
{
    TestDevice device;
    // Every case below tries to replace this same file, so its bytes must be unchanged after each
    // failed save.
    device.write(u"\\old.ini", "[S]\r\nk=old\r\n");
    // Some cases cannot be encoded in the chosen format, while others could be written but would
    // load as a different map. "1\r\nadmin=1" would come back as two keys, and "a=b" with the
    // value "v" as key "a" with the value "b=v".
    struct Case {
        const char* what;
        TextFileFormat format;
        const char16_t* section;
        const char16_t* key;
        // A std::u16string carries its own length, so the value with the NUL stays three units
        // long instead of ending after "a".
        std::u16string value;
    } cases[] = {
            {"not in code page 1252", TEXT_FILE_ANSI, u"S", u"k", u"\u65e5\u672c"},
            {"a lone surrogate", TEXT_FILE_UTF8, u"S", u"k",
             u"a\xD800"
             u"b"},
            {"a line break in a value would add a key", TEXT_FILE_UTF8, u"S", u"k", u"1\r\nadmin=1"},
            {"a NUL in a value would end the file", TEXT_FILE_UTF16LE, u"S", u"k", std::u16string(u"a\0b", 3)},
            {"a line break in a section name", TEXT_FILE_UTF8, u"S\nT", u"k", u"v"},
            {"a key with '=' reads back split", TEXT_FILE_UTF8, u"S", u"a=b", u"v"},
            {"a key that begins like a comment", TEXT_FILE_UTF8, u"S", u"#k", u"v"},
            {"a key that begins with a blank", TEXT_FILE_UTF8, u"S", u" k", u"v"},
            {"an empty key", TEXT_FILE_UTF8, u"S", u"", u"v"},
            {"8-bit text that begins like a UTF-8 mark", TEXT_FILE_ANSI, u"", u"\u00EF\u00BB\u00BFk", u"v"},
            {"8-bit text that begins like a UTF-16 mark", TEXT_FILE_ANSI, u"", u"\u00FF\u00FEk", u"v"},
            {"8-bit text that begins like a big-endian mark", TEXT_FILE_ANSI, u"", u"\u00FE\u00FFk", u"v"},
            {"8-bit text that begins like another mark", TEXT_FILE_ANSI, u"", u"\u00FB\u00EE(k", u"v"},
    };
    for (const auto& c : cases) {
        IniSectionMap map;
        // One bad entry has to fail the whole save, even with a good section beside it. The cases
        // with marks use the unnamed section because it is written first, and only the start of
        // the file is examined for a mark.
        map.setString(u"Other", u"x", u"1");
        map.setString(c.section, c.key, CString(c.value));
        EXPECT_FALSE(saveIniFile(u"\\old.ini", map, c.format)) << c.what;
        EXPECT_EQ("[S]\r\nk=old\r\n", device.read(u"\\old.ini")) << c.what;
    }
}

TEST(IniSectionMap, TypedAccessors)
{
    // Numbers are kept as text: setInt stores "-42", which getString returns at the end. getInt
    // reads leading digits, so "12abc" gives 12, while "abc" has none and gives the default 7.
    // Section and key names compare with case, so "N" and "s" are not found.
    IniSectionMap map;
    map.setInt(u"S", u"n", -42);
    map.setString(u"S", u"text", u"12abc");
    map.setString(u"S", u"none", u"abc");
    struct Case {
        const char16_t* section;
        const char16_t* key;
        int expected;
    } cases[] = {
            {u"S", u"n", -42}, {u"S", u"text", 12}, {u"S", u"none", 7},
            {u"S", u"N", 7},   {u"s", u"n", 7},     {u"X", u"n", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, map.getInt(c.section, c.key, 7)) << toUtf8(CString(c.key));
    // A lookup that fails must leave the caller's string alone, so a caller can put its default
    // there first.
    CString value = u"unchanged";
    EXPECT_FALSE(map.getString(u"S", u"missing", value));
    EXPECT_EQ(CString(u"unchanged"), value);
    EXPECT_TRUE(map.getString(u"S", u"n", value));
    EXPECT_EQ(CString(u"-42"), value);
}
