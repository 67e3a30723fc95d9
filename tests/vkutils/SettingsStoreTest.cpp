// The settings store: typed operations over "TARVEN_Field.ini", listeners, saves that leave a whole
// file, and files the store must not write over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "kxinstlogic/LogCapture.h"
#include "platform/base/Utf8.h"
#include "source_vk/vkutils/SettingsStore.h"
#include "zellibs/zelutils/ini/IniFile.h"

namespace {

// The same file seen from two sides: the path the store is given, and the path below the temporary
// root that the test uses on the host.
const WCHAR kPath[] = u"\\Field\\TARVEN_Field.ini";
const char kHostPath[] = "Field/TARVEN_Field.ini";

// Builds the bytes the store is expected to write: the mark FF FE, then each unit with its low
// byte first, so u'A' becomes 41 00. A surrogate pair passes through as its two units.
std::string utf16le(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The file as python3 reads it in UTF-16 LE (its mark dropped), line ends as "|".
std::string readByPython(const TempDeviceRoot& device)
{
    // Decoding in another program keeps an encoding mistake shared by the store and these helpers
    // from cancelling itself out. A missing mark trips the script's assert, which shows up as a
    // non-zero exit code.
    const PeerResult result =
            runPeer({"python3", "-c",
                     "import sys; t = open(sys.argv[1], 'rb').read(); assert t[:2] == b'\\xff\\xfe';"
                     " sys.stdout.write(t[2:].decode('utf-16-le').replace('\\r\\n', '|'))",
                     device.host(kHostPath).string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// Notes each call as "id:value", with ":f" added when the set asked for a flush, so 2025 set to -3
// with a flush reads "2025:-3:f".
struct Recorder : SettingsListener {
    void onSettingChanged(int id, std::int32_t value, bool flush) override
    {
        calls.push_back(std::to_string(id) + ":" + std::to_string(value) + (flush ? ":f" : ""));
        // Runs after the call is noted, so a callback that removes this listener cannot lose the
        // entry.
        if (onCall)
            onCall();
    }
    std::vector<std::string> calls;
    std::function<void()> onCall;
};

}  // namespace

TEST(SettingsStore, TypedOperationsReadAndWriteTheirTextForms)
{
    // Each case: what the file holds under "Settings" for QwertyKeyboard (2024, null: no key), the
    // operation, and its result with the out value, or the file's line after a set.
    struct Case {
        // Null leaves the key out of the file, while "" writes the key with an empty value; the
        // text getters tell the two apart.
        const char* stored;
        std::function<std::string(SettingsStore&)> run;
        std::string expected;
    };
    // Shortens the cases below; it has to be captured by the lambdas that use it.
    const auto u = [](std::uint32_t v) { return std::to_string(v); };
    // The get forms fill in the default when the key is missing or does not parse, and still
    // return true. The try forms return false and leave the caller's value alone, and they also
    // refuse certain stored values: "0" read by getUInt gives 0, but tryGetUInt fails and keeps 9.
    // For the signed forms -1111111111 is refused in that way, while -5 is an ordinary value.
    const Case cases[] = {
            {nullptr, [&](SettingsStore& s) { std::uint32_t v = 9; return s.getUInt(2024, v, 7) ? u(v) : "false"; }, "7"},
            {"12", [&](SettingsStore& s) { std::uint32_t v = 9; return s.getUInt(2024, v, 7) ? u(v) : "false"; }, "12"},
            {"0", [&](SettingsStore& s) { std::uint32_t v = 9; return s.getUInt(2024, v, 7) ? u(v) : "false"; }, "0"},
            {"0", [&](SettingsStore& s) { std::uint32_t v = 9; return s.tryGetUInt(2024, v) ? "true" : "false:" + u(v); }, "false:9"},
            {"x", [&](SettingsStore& s) { std::uint32_t v = 9; return s.tryGetUInt(2024, v) ? "true" : "false:" + u(v); }, "false:9"},
            {"4000000000", [&](SettingsStore& s) { std::uint32_t v = 9; return s.tryGetUInt(2024, v) ? u(v) : "false"; }, "4000000000"},
            {nullptr, [](SettingsStore& s) { return s.setUInt(2024, 4000000000u, false) ? "set" : "false"; }, "4000000000"},
            {nullptr, [](SettingsStore& s) { int v = 9; return s.getInt(2024, v, 0) ? std::to_string(v) : "false"; }, "0"},
            {nullptr, [](SettingsStore& s) { int v = 9; return s.tryGetInt(2024, v) ? "true" : "false:" + std::to_string(v); }, "false:9"},
            {"-1111111111", [](SettingsStore& s) { int v = 9; return s.tryGetInt(2024, v) ? "true" : "false:" + std::to_string(v); }, "false:9"},
            {"-5", [](SettingsStore& s) { int v = 9; return s.tryGetInt(2024, v) ? std::to_string(v) : "false"; }, "-5"},
            {nullptr, [](SettingsStore& s) { return s.setInt(2024, -7, false) ? "set" : "false"; }, "-7"},
            {"-9000000000", [](SettingsStore& s) { std::int64_t v = 0; return s.getInt64(2024, v, 1) ? std::to_string(v) : "false"; }, "-9000000000"},
            {"zz", [](SettingsStore& s) { std::int64_t v = 0; return s.getInt64(2024, v, 1) ? std::to_string(v) : "false"; }, "1"},
            {"-1111111111", [](SettingsStore& s) { std::int64_t v = 3; return s.tryGetInt64(2024, v) ? "true" : "false:" + std::to_string(v); }, "false:3"},
            {"123456789012", [](SettingsStore& s) { std::int64_t v = 3; return s.tryGetInt64(2024, v) ? std::to_string(v) : "false"; }, "123456789012"},
            {nullptr, [](SettingsStore& s) { return s.setInt64(2024, -9000000000, false) ? "set" : "false"; }, "-9000000000"},
            {"2,5", [](SettingsStore& s) { double v = 0; return s.getDouble(2024, v, 1) ? std::to_string(v) : "false"; }, "2.500000"},
            {"-1111111111.0", [](SettingsStore& s) { double v = 3; return s.tryGetDouble(2024, v) ? "true" : "false:" + std::to_string(v); }, "false:3.000000"},
            {"0.25", [](SettingsStore& s) { double v = 3; return s.tryGetDouble(2024, v) ? std::to_string(v) : "false"; }, "0.250000"},
            {nullptr, [](SettingsStore& s) { return s.setDouble(2024, 2.5, false) ? "set" : "false"; }, "2.5"},
            {"", [](SettingsStore& s) { CString v(u"d"); return s.getString(2024, v, u"d") ? "[" + platform::utf16ToUtf8Lossy(v.str()) + "]" : "false"; }, "[]"},
            {nullptr, [](SettingsStore& s) { CString v; return s.getString(2024, v, u"d") ? platform::utf16ToUtf8Lossy(v.str()) : "false"; }, "d"},
            {"", [](SettingsStore& s) { CString v(u"x"); return s.tryGetString(2024, v) ? "[" + platform::utf16ToUtf8Lossy(v.str()) + "]" : "false"; }, "[]"},
            {"660BC401-0CA4-453d-BDB0-6C4EB506DBDB", [](SettingsStore& s) { CString v(u"x"); return s.tryGetString(2024, v) ? "true" : "false:" + platform::utf16ToUtf8Lossy(v.str()); }, "false:x"},
            {nullptr, [](SettingsStore& s) { return s.setString(2024, u"a b\u00e9", false) ? "set" : "false"; }, "a b\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The root is declared before the store and so outlives it; the store writes its file once
        // more when it is destroyed.
        TempDeviceRoot device("kxvk");
        // The unrelated key keeps the file and its section present even in the cases where the
        // tested key is absent.
        std::u16string text = u"[Settings]\r\nMenuType=1\r\n";
        if (c.stored) {
            // Widens byte by byte, which is right only for ASCII, so stored values in the table
            // must stay ASCII.
            const std::string stored = c.stored;
            text += u"QwertyKeyboard=" + std::u16string(stored.begin(), stored.end()) + u"\r\n";
        }
        device.write(kHostPath, utf16le(text));
        SettingsStore store(kPath);
        std::string result = c.run(store);
        // The sets run without a flush, so the result is read from the store's map and not from
        // the file.
        if (result == "set") {
            CString line;
            EXPECT_TRUE(store.content().getString(u"Settings", u"QwertyKeyboard", line));
            result = platform::utf16ToUtf8Lossy(line.str());
        }
        EXPECT_EQ(result, c.expected);
    }
}

TEST(SettingsStore, IdentifiersWithoutAPlaceFailEveryOperation)
{
    TempDeviceRoot device("kxvk");
    SettingsStore store(kPath);
    auto listener = std::make_shared<Recorder>();
    store.addListener(listener);
    // 2009, 2010 and 2042 lie between identifiers that do work, such as 1, 2017, 2026 and 2054. A
    // check of the range alone would therefore let them through.
    for (const int id : {0, 2075, 7, 2009, 2010, 2042, -1}) {
        SCOPED_TRACE(id);
        LogCapture log;
        std::uint32_t u = 5;
        int i = 5;
        std::int64_t l = 5;
        double d = 5;
        CString s(u"s");
        // A flush is asked for throughout, so a refused set that still wrote the file would be
        // caught at the end of the test.
        EXPECT_FALSE(store.setUInt(id, 1, true));
        EXPECT_FALSE(store.setInt(id, 1, true));
        EXPECT_FALSE(store.setInt64(id, 1, true));
        EXPECT_FALSE(store.setDouble(id, 1, true));
        EXPECT_FALSE(store.setString(id, u"1", true));
        EXPECT_FALSE(store.remove(id, true));
        // The get forms report failure here, yet still store the default, so a caller that ignores
        // the result gets 3 and not its old 5.
        EXPECT_FALSE(store.getUInt(id, u, 3));
        EXPECT_FALSE(store.getInt(id, i, 3));
        EXPECT_FALSE(store.getInt64(id, l, 3));
        EXPECT_FALSE(store.getDouble(id, d, 3));
        EXPECT_FALSE(store.getString(id, s, u"3"));
        EXPECT_EQ(u, 3u);
        EXPECT_EQ(i, 3);
        EXPECT_EQ(l, 3);
        EXPECT_EQ(d, 3.0);
        EXPECT_EQ(s, CString(u"3"));
        EXPECT_FALSE(store.tryGetUInt(id, u));
        EXPECT_FALSE(store.tryGetInt(id, i));
        EXPECT_FALSE(store.tryGetInt64(id, l));
        EXPECT_FALSE(store.tryGetDouble(id, d));
        EXPECT_FALSE(store.tryGetString(id, s));
        EXPECT_TRUE(log.has("DBGCHK"));
    }
    // A refused call must leave no trace: nothing in the map, no listener told, and no file
    // created.
    EXPECT_TRUE(store.content().empty());
    EXPECT_TRUE(listener->calls.empty());
    EXPECT_FALSE(device.exists(kHostPath));
}

TEST(SettingsStore, WritesReadBackAsUtf16)
{
    TempDeviceRoot device("kxvk");
    // A file in UTF-8 is written back in UTF-16 LE, even when nothing changed.
    device.write(kHostPath, "\xEF\xBB\xBF[DontAsk]\r\nQMX4Resect=1\r\n");
    { SettingsStore untouched(kPath); }
    // The double bar is the empty line that the writer puts after each section.
    EXPECT_EQ(readByPython(device), "[DontAsk]|QMX4Resect=1||");
    {
        SettingsStore store(kPath);
        ASSERT_TRUE(store.setInt(2025, 1, true));
        EXPECT_EQ(readByPython(device), "[DontAsk]|QMX4Resect=1||[Settings]|KeyboardCapslock=1||");
        // Without a flush these changes stay in memory, which is why the file still reads as
        // before two lines further on.
        ASSERT_TRUE(store.setString(2057, u"\\My Documents\\\u00e9\U0001F600", false));
        ASSERT_TRUE(store.setUInt(1, 3, false));
        EXPECT_EQ(readByPython(device), "[DontAsk]|QMX4Resect=1||[Settings]|KeyboardCapslock=1||");
        // The only key of a section takes the section with it.
        ASSERT_TRUE(store.remove(2068, false));
    }
    // Read after the block has ended, so it shows the save made by the store's destructor.
    // Sections and keys come out in order of name and not of setting: CustomMyDocFolder stands
    // before KeyboardCapslock although it was set later. The accented letter and the character
    // beyond 16 bits both survive.
    EXPECT_EQ(readByPython(device),
              "[Comm]|LastCtrlerPortGps=3||[Settings]|CustomMyDocFolder=\\My Documents\\\u00e9\U0001F600|"
              "KeyboardCapslock=1||");
    // The save goes through a second file with this ending, which must be gone once the save is
    // complete.
    EXPECT_FALSE(device.exists(std::string(kHostPath) + ".new"));
}

TEST(SettingsStore, TextsThatTheFileCannotHoldAreRefused)
{
    TempDeviceRoot device("kxvk");
    SettingsStore store(kPath);
    ASSERT_TRUE(store.setString(2054, u"de", true));
    const std::string before = device.read(kHostPath);
    // A line break inside a value would end its line in the file and turn the rest into a line of
    // its own. The text with a zero in it is built with an explicit length of 3, or it would stop
    // after the "a".
    for (const std::u16string& text : {std::u16string(u"a\r\nb"), std::u16string(u"a\nb"), std::u16string(u"a\rb"),
                                      std::u16string(u"a\0b", 3), std::u16string(u"\n")}) {
        LogCapture log;
        EXPECT_FALSE(store.setString(2054, CString(text), true));
        EXPECT_TRUE(log.has("DBGCHK"));
    }
    // The earlier value is still there, so the refusal came before the map was touched.
    CString kept;
    EXPECT_TRUE(store.getString(2054, kept, u""));
    EXPECT_EQ(kept, CString(u"de"));
    // Another setting still saves: the map was not left with a text that blocks every save.
    ASSERT_TRUE(store.setInt(2025, 1, true));
    EXPECT_NE(device.read(kHostPath), before);
}

TEST(SettingsStore, ListenersHearSetsInTheirValueForm)
{
    TempDeviceRoot device("kxvk");
    SettingsStore store(kPath);
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    store.addListener(first);
    store.addListener(first);  // one entry
    store.addListener(second);
    {
        // This listener is registered and then let go by the test, so the sets below run with an
        // entry whose owner no longer holds it.
        auto gone = std::make_shared<Recorder>();
        store.addListener(gone);
    }
    // Listeners get a 32-bit signed value whatever the type of the set. Integers keep their low 32
    // bits: 4294967295 is heard as -1 and 0x100000005 as 5. Doubles lose their fraction towards
    // zero, so -2.9 becomes -2, and are held to the range, so 1e12 becomes 2147483647 and -1e12
    // becomes -2147483648. NaN and texts are heard as 0.
    struct Case {
        std::function<bool()> set;
        std::string heard;
    } cases[] = {
            {[&] { return store.setUInt(2024, 4294967295u, false); }, "2024:-1"},
            {[&] { return store.setInt(2025, -3, true); }, "2025:-3:f"},
            {[&] { return store.setInt64(2026, 0x100000005LL, false); }, "2026:5"},
            {[&] { return store.setDouble(2017, 2.9, false); }, "2017:2"},
            {[&] { return store.setDouble(2017, -2.9, false); }, "2017:-2"},
            {[&] { return store.setDouble(2017, 1e12, false); }, "2017:2147483647"},
            {[&] { return store.setDouble(2017, -1e12, false); }, "2017:-2147483648"},
            {[&] { return store.setDouble(2017, std::nan(""), false); }, "2017:0"},
            {[&] { return store.setDouble(2017, std::numeric_limits<double>::infinity(), false); }, "2017:2147483647"},
            {[&] { return store.setString(2054, u"fr", false); }, "2054:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        first->calls.clear();
        second->calls.clear();
        ASSERT_TRUE(c.set());
        // Comparing the whole list also proves that adding the first listener twice did not make
        // it hear a set twice.
        EXPECT_EQ(first->calls, std::vector<std::string>{c.heard});
        EXPECT_EQ(second->calls, std::vector<std::string>{c.heard});
    }
    // Removing is not told.
    first->calls.clear();
    EXPECT_TRUE(store.remove(2054, false));
    EXPECT_TRUE(first->calls.empty());

    // A listener that changes the set while it is told: every listener of the moment is told once.
    auto late = std::make_shared<Recorder>();
    // Runs in the middle of a notification and changes the list being walked. The test's own
    // pointers keep both recorders alive after the store has dropped them.
    first->onCall = [&] {
        store.removeListener(first);
        store.removeListener(second);
        store.addListener(late);
    };
    first->calls.clear();
    second->calls.clear();
    ASSERT_TRUE(store.setInt(2025, 1, false));
    // Both were told once although the callback removed them, so the round goes by the listeners
    // present when it began. The late one, added during the round, has to wait for the next set.
    EXPECT_EQ(first->calls.size() + second->calls.size(), 2u);
    EXPECT_TRUE(late->calls.empty());
    ASSERT_TRUE(store.setInt(2025, 0, false));
    // The sum stays at 2 because both removals hold from the second set on, and only the late
    // listener hears it.
    EXPECT_EQ(first->calls.size() + second->calls.size(), 2u);
    EXPECT_EQ(late->calls, std::vector<std::string>{"2025:0"});
}

TEST(SettingsStore, AFileThatDoesNotReadIsNeverWrittenOver)
{
    // Each case: how the file is made and whether the store refuses it. A UTF-16 file of odd
    // length reads without its last byte, which is no text: it is written back.
    struct Case {
        const char* name;
        bool refused;
        std::function<void(const TempDeviceRoot&)> make;
    };
    // Serves as the whole file from which damaged ones are made. Its first 12 bytes are the mark
    // and five units, "[Sett", a header that never closes.
    const std::string good = utf16le(u"[Settings]\r\nKeyboardSet=4\r\n");
    const Case cases[] = {
            {"truncated in a section header", true, [&](const TempDeviceRoot& d) { d.write(kHostPath, good.substr(0, 12)); }},
            {"odd length", false, [&](const TempDeviceRoot& d) { d.write(kHostPath, good + "\x41"); }},
            {"binary", true, [](const TempDeviceRoot& d) {
                 // The bytes follow a fixed formula, so each run tests the same file. 131 is odd,
                 // so every stretch of 256 bytes holds each byte value once, and the first two, 7
                 // and 138, are no encoding mark.
                 std::string bytes;
                 for (int i = 0; i < 4096; ++i)
                     bytes += static_cast<char>((i * 131 + 7) & 0xFF);
                 d.write(kHostPath, bytes);
             }},
            {"50 MiB with a bad line at its end", true, [](const TempDeviceRoot& d) {
                 // The good lines come first and the bad one after 52428800 filler bytes, so the
                 // fault shows only at the very end. What was read before it must not lead to a
                 // save over the file.
                 d.write(kHostPath, "[Settings]\r\nKeyboardSet=4\r\n" + std::string(50u << 20, '#') + "\r\n[Broken\r\n");
             }},
            {"a folder", true, [](const TempDeviceRoot& d) { d.mkdir(std::string(kHostPath) + "/inside"); }},
            {"a FIFO", true, [](const TempDeviceRoot& d) {
                 // Opening a FIFO for reading normally waits for a writer, and there is none here,
                 // so a store that simply opened the path would hang.
                 d.mkdir("Field");
                 ASSERT_EQ(::mkfifo(d.host(kHostPath).c_str(), 0600), 0);
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device("kxvk");
        c.make(device);
        std::error_code ec;
        // Looks at the entry without opening it, so it works for the folder and the FIFO too.
        // Contents are read only from a regular file, as reading the FIFO would block the test
        // itself.
        const auto type = std::filesystem::symlink_status(device.host(kHostPath), ec).type();
        const bool regular = type == std::filesystem::file_type::regular;
        const std::string before = regular ? device.read(kHostPath) : std::string();
        {
            // Capturing starts before the store is made, so a message logged while it opens the
            // file is caught as well.
            LogCapture log;
            SettingsStore store(kPath);
            // The set succeeds even when the file is refused: the setting works in memory for this
            // run and only the writing is held back.
            EXPECT_TRUE(store.setInt(2026, 8, true));
            store.save();
            EXPECT_EQ(log.has("not written in this run"), c.refused);
        }
        // Checked after the store is gone, so the flush, the explicit save and the save on
        // destruction have all had their chance to replace the folder or the FIFO with a plain
        // file.
        EXPECT_EQ(std::filesystem::symlink_status(device.host(kHostPath), ec).type(), type);
        EXPECT_FALSE(device.exists(std::string(kHostPath) + ".new"));
        if (c.refused && regular) {
            EXPECT_EQ(device.read(kHostPath), before);
        } else if (!c.refused) {
            // The odd-length file is written back with the new 8 in place of 4 and without the
            // stray byte at its end.
            EXPECT_EQ(device.read(kHostPath), utf16le(u"[Settings]\r\nKeyboardSet=8\r\n\r\n"));
        }
    }
}

TEST(SettingsStore, AKillDuringTheSaveLeavesAWholeFile)
{
    TempDeviceRoot device("kxvk");
    // Large enough that a save takes a while: a kill lands inside the write.
    const std::u16string history(2 << 20, u'h');
    {
        // The block makes the starting file: nothing is flushed, and the store saves when it goes
        // out of scope.
        SettingsStore store(kPath);
        ASSERT_TRUE(store.setString(2060, CString(history), false));
        ASSERT_TRUE(store.setInt(2025, 0, false));
    }
    const std::string old = device.read(kHostPath);
    // The save fills this file before it takes the place of the real one, so its size shows the
    // parent how far the child has come.
    const std::filesystem::path partial = device.host(std::string(kHostPath) + ".new");
    int killedInside = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The save runs in a process of its own, so that it can be killed at an arbitrary point
        // without ending the test.
        const pid_t child = ::fork();
        if (child == 0) {
            SettingsStore store(kPath);
            store.setInt(2025, 1, false);
            // The new text has 3145728 units, about 6 MiB in UTF-16, which is more than the
            // largest size waited for, 5 MiB in the last round. The child then leaves by _exit,
            // which skips destructors and exit handlers, so this flush is its only save.
            store.setString(2060, CString(std::u16string(3 << 20, u'n')), true);
            ::_exit(0);
        }
        // Kill the moment the new file appears or has grown past a size.
        const std::uintmax_t size = static_cast<std::uintmax_t>(round) << 20;
        std::error_code ec;
        const auto start = std::chrono::steady_clock::now();
        // The time limit matters when the child finishes between two looks: the partial file is
        // then gone for good and the loop would never end.
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            // The file is missing at first, so the form that reports through ec is used instead of
            // the throwing one. On error the size returned is the largest possible, which is why
            // ec is tested first.
            const auto grown = std::filesystem::file_size(partial, ec);
            if (!ec && grown >= size)
                break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that finished before the signal arrived has exited normally and is not counted.
        // The check after the loop asks that at least one round really hit a running child.
        killedInside += WIFSIGNALED(status) ? 1 : 0;
        IniSectionMap map;
        // Whatever the moment of the kill, the real path must hold a file that parses.
        ASSERT_TRUE(loadIniFile(kPath, map, nullptr));
        const std::string now = device.read(kHostPath);
        // Only two outcomes are allowed, the old bytes or the complete new file. In the second
        // case the key set along with the long text must have its new value 1.
        if (now != old) {
            int capslock = -1;
            // This store writes the file again when it is destroyed, one more reason to put the
            // old bytes back afterwards.
            SettingsStore check(kPath);
            EXPECT_TRUE(check.getInt(2025, capslock, -1));
            EXPECT_EQ(capslock, 1);
        }
        // Put the old file back for the next round.
        device.write(kHostPath, old);
        // A killed child leaves its partial file behind. If it stayed, the next round would see it
        // at once and kill its child too early.
        std::filesystem::remove(partial, ec);
    }
    EXPECT_GT(killedInside, 0);
}

TEST(SettingsStore, TheProcessStoreSavesAtExit)
{
    TempDeviceRoot device("kxvk");
    // The child gets a process-wide store of its own, and its exit can be watched without ending
    // the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        int set = 0;
        GetSettingsStore().getInt(2025, set, 0);
        // No flush is asked for, so the file found below can only come from the save at exit. The
        // value read is the default 0, which makes the stored one 1.
        GetSettingsStore().setInt(2025, set + 1, false);
        // std::exit runs the exit handlers and destroys static objects, where the process store
        // gets its last save; _exit would skip both.
        std::exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit code has a meaning only if the child ended normally, so that is settled first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::filesystem::path found;
    // The process store picks its own folder, so the file is searched for by name and its parent
    // folder is checked afterwards.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
        if (entry.path().filename() == "TARVEN_Field.ini")
            found = entry.path();
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.parent_path().filename(), "kvf_field");
    EXPECT_EQ(TempDeviceRoot::readHost(found), utf16le(u"[Settings]\r\nKeyboardCapslock=1\r\n\r\n"));
}
