/*
 * Checks from Lua that script file access stays within the device root, that rewritten files take
 * their new bytes at the close, and that the debug and string libraries answer as scripts expect.
 * Most tests fill a ScriptDevice, run a table of small bodies through expectScriptResults and then
 * look at the host folder behind the device, so the script's view and the bytes on disk are both
 * compared. Order inside a table can matter, as later cases read or move what earlier ones wrote.
 * One test races a second thread against the script, and the last compares with a peer interpreter
 * line by line.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "common/EnteredNames.h"
#include "common/PeerProgram.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "platform/os/device/DeviceRoot.h"

namespace {

using Strings = std::vector<std::string>;

// Every function of the standard libraries that names a file reaches device paths under the root
// and nothing of the host.
TEST(ScriptSandbox, FileNamesAreDevicePaths)
{
    ScriptDevice device;
    // The host normally has a file of this name too, so the different text shows which of the two
    // a script reached.
    device.write("etc/passwd", "device passwd\n");
    device.write("Data/lines.txt", "one\ntwo\n");
    // Returning "..." makes the arguments visible. In the dofile and loadfile case dofile is not
    // last in the return list and so gives one value, while the loaded chunk called with (nil,
    // 'arg') gives three, the nil arriving as "".
    device.write("Data/chunk.lua", "return 'from the device', ...");
    // The cases share the device and depend on their order. The append case leaves "onetwo" in
    // log.txt, and the update case then writes TWO at offset 3 to get "oneTWO". Likewise io.lines
    // must read lines.txt before os.rename moves it away.
    const std::vector<ScriptCase> cases = {
            {"io.open of a host absolute path",
             "local f = io.open('/etc/passwd') local t = f:read('a') f:close() return t",
             {"device passwd\n"}},
            {"io.open leaving the root",
             "local f, msg, code = io.open('../kxlua-escape', 'w') return tostring(f), msg, code",
             {"nil", "../kxlua-escape: device error 5", "5"}},
            {"io.open with a drive", "return select(3, io.open('C:\\\\Windows\\\\x'))", {"5"}},
            {"io.open of a missing file", "local f, msg = io.open('\\\\Data\\\\absent') return tostring(f)", {"nil"}},
            {"io.open with a bad mode", "return tostring((pcall(io.open, '\\\\Data\\\\lines.txt', 'rw')))", {"false"}},
            {"io.open writes under the root",
             "local f = io.open('/Data/new.txt', 'w') f:write('made') f:close() return 'ok'",
             {"ok"}},
            {"io.open appends at the end whatever the position",
             "local f = io.open('/Data/log.txt', 'a+') f:write('one') f:seek('set', 0) f:write('two')"
             " f:seek('set', 0) local t = f:read('a') f:close() return t",
             {"onetwo"}},
            {"io.open updates in place",
             "local f = io.open('/Data/log.txt', 'r+') f:seek('set', 3) f:write('TWO') f:seek('set', 0)"
             " local t = f:read('a') f:close() return t",
             {"oneTWO"}},
            {"io.open of a folder", "return select(3, io.open('\\\\Data'))", {"5"}},
            {"io.tmpfile is a device file, gone when closed",
             "local f = io.tmpfile() f:write('scratch') f:seek('set', 0)"
             " local t = f:read('a') f:close() return t",
             {"scratch"}},
            {"os.getenv answers as the device does",
             "return tostring(os.getenv('PATH')), tostring(os.getenv('HOME'))",
             {"nil", "nil"}},
            {"io.lines by name",
             "local t = {} for l in io.lines('\\\\Data\\\\lines.txt') do t[#t + 1] = l end return table.concat(t, ',')",
             {"one,two"}},
            {"io.lines leaving the root", "return tostring((pcall(io.lines, '../../etc/passwd')))", {"false"}},
            {"io.input and io.read", "io.input('/etc/passwd') return io.read('l')", {"device passwd"}},
            {"io.output and io.write", "io.output('/Data/out.txt') io.write('written') io.close() return 'ok'", {"ok"}},
            {"io.input leaving the root",
             "return select(2, pcall(io.input, '../y')):match('cannot open file') ~= nil and 'refused'",
             {"refused"}},
            {"os.rename and os.remove",
             "local a = os.rename('/Data/lines.txt', '/Data/moved.txt') local b = os.remove('/Data/chunk2.lua')"
             " return tostring(a), tostring(b)",
             {"true", "nil"}},
            {"os.remove leaving the root", "return select(3, os.remove('../victim'))", {"5"}},
            {"os.tmpname in the device's temporary folder",
             "return (os.tmpname():match('^\\\\Temp\\\\lua_') and 'temp')",
             {"temp"}},
            {"dofile and loadfile",
             "return dofile('/Data/chunk.lua'), (loadfile('\\\\Data\\\\chunk.lua'))(nil, 'arg')",
             {"from the device", "from the device", "", "arg"}},
            {"loadfile leaving the root",
             "local f, msg = loadfile('../chunk.lua') return tostring(f), msg",
             {"nil", "cannot open ../chunk.lua (device error 5)"}},
            {"no shell", "return tostring(os.execute())", {"false"}},
            {"os.execute of a missing device program",
             "return select(3, os.execute('\\\\Windows\\\\absent.exe'))",
             {"3"}},
            {"io.popen", "return (select(2, pcall(io.popen, 'ls')))", {"'popen' not supported"}},
            {"package.loadlib",
             "return (select(2, package.loadlib('/lib/x86_64-linux-gnu/libc.so.6', 'puts')))",
             {"loading host libraries is not supported"}},
            {"require reads no host file",
             "package.path = '/etc/?' return tostring(pcall(require, 'passwd'))",
             {"false"}},
    };
    expectScriptResults(device, cases, true);
    // These reads go through the host, so they prove where the bytes landed; a script reading back
    // its own file would not notice a wrong but consistent path.
    EXPECT_EQ(device.read("Data/new.txt"), "made");
    EXPECT_EQ(device.read("Data/out.txt"), "written");
    EXPECT_EQ(device.read("Data/moved.txt"), "one\ntwo\n");
    EXPECT_FALSE(device.exists("Data/lines.txt"));
    // The script opened "../kxlua-escape" for writing, so a path that left the root would have
    // made the file in the root's parent folder.
    EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "kxlua-escape"));
    // os.tmpname's file stays; io.tmpfile's is gone with its stream.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host("Temp")), {}), 1);
}

// A file a script writes anew keeps its old bytes until the script closes it, so a run killed
// meanwhile leaves the old file, never an empty or half-written one, and nothing beside it (the new
// bytes have no name until then); the close puts them in its place, also over a file the script
// still reads, and leaves nothing beside it. A device without room for both takes them in place.
TEST(ScriptSandbox, AFileWrittenAnewKeepsItsOldBytesUntilItIsClosed)
{
    ScriptDevice device;
    device.write("Data/note.txt", "old note");
    device.write("Data/held.txt", "held");
    device.write("Data/stale.txt", "stale");
    // Nothing in the script names this file; the folder listing at the end of the test shows that
    // rewriting stale.txt also got rid of it.
    device.write("Data/stale.txt.kxnew", "left by a killed run");
    device.write("Data/full.txt", std::string(1000, 'o'));
    // This limit is for the full.txt case: its 700 new bytes must not fit beside the 1000 old
    // ones, which forces the write in place. The other cases write only a few bytes.
    device.profile("[DiskSpace]\n\\Data=500,2000000\n");
    // Builds Lua text that reads a whole file into a local named t. It can appear twice in one
    // body because Lua lets a later local shadow an earlier one, so a caller that needs the first
    // value must copy it before the second read, as the first case does with "during".
    const auto read = [](const char* name) {
        return std::string("local r = io.open('/Data/") + name + "') local t = r:read('a') r:close() ";
    };
    // In the first case the flush matters: it pushes the bytes out of the stream's buffer, so
    // still reading "old note" afterwards shows that the new bytes are held back until the close,
    // not merely unflushed. The last case keeps its stream in a global and never closes it, which
    // leaves the close to the end of the script's state.
    const std::vector<ScriptCase> cases = {
            {"while it is written and once it is closed",
             "local f = io.open('/Data/note.txt', 'w') f:write('new note') f:flush() " + read("note.txt") +
                     "local during, beside = t, io.open('/Data/note.txt.kxnew') f:close() " + read("note.txt") +
                     "return during, tostring(beside), t",
             {"old note", "nil", "new note"}},
            {"read back through its own stream",
             "local f = io.open('/Data/new.txt', 'w+') f:write('made')"
             " f:seek('set', 0) local t = f:read('a') f:close() return t",
             {"made"}},
            {"over a file the script holds open",
             "local held = io.open('/Data/held.txt') local f = io.open('/Data/held.txt', 'w') f:write('replaced')"
             " local closed = f:close() held:close() " +
                     read("held.txt") + "return tostring(closed), t",
             {"true", "replaced"}},
            {"over what a killed run left beside it",
             "local f = io.open('/Data/stale.txt', 'w') f:write('fresh') f:close() " + read("stale.txt") + "return t",
             {"fresh"}},
            {"in place where the device has no room for both",
             "local f = io.open('/Data/full.txt', 'w') f:write(('n'):rep(700)) return tostring(f:close())",
             {"true"}},
            {"a folder refused at the open", "return select(3, io.open('/Data', 'w'))", {"5"}},
            {"left open when the script ends",
             "note = io.open('/Data/open.txt', 'w') note:write('kept') return 'ok'",
             {"ok"}},
    };
    expectScriptResults(device, cases, true);
    // The script never closed this file, so its text can only be in place if ending the script
    // finished the write.
    EXPECT_EQ(device.read("Data/open.txt"), "kept");
    EXPECT_EQ(device.read("Data/full.txt"), std::string(700, 'n'));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.host("Data")))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison. The
    // exact list also proves that no ".kxnew" name is left over from any case.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Strings({"full.txt", "held.txt", "new.txt", "note.txt", "open.txt", "stale.txt"}));
}

// A script of a run names the new bytes in the run's work folder, which a later run removes when
// the run was killed, before they take the file's place: between the two steps nothing but the file
// itself ever stands in its folder. Without that folder (gone, or none given) they are named beside
// the file, and the file is written all the same.
TEST(ScriptSandbox, AFileWrittenAnewIsNamedInTheRunsWorkFolder)
{
    ScriptDevice device;
    device.write("Data/note.txt", "old note");
    // The file makes the work folder exist and is the single entry that the count at the end of
    // each case expects to find there.
    device.write("Temp/Work/.keep", "");
    // A host whose file system makes no unnamed files writes the new bytes under their name beside.
    const HalFileHandle probe = device.hal->openUnnamedForWrite(u"\\probe");
    // The answer decides what the first case expects, since the work folder only changes the
    // outcome where the new bytes can start without a name.
    const bool unnamedFiles = probe != HAL_NO_FILE;
    device.hal->closeFile(probe);
    // Written beside the file, the temporary name enters the folder first and note.txt enters
    // second, when the new bytes take over its name. Through the work folder the first step
    // happens elsewhere, so only note.txt enters.
    const std::vector<std::string> beside = {"note.txt.kxnew", "note.txt"};
    struct Case {
        const char* what;
        const char16_t* staging;
        std::vector<std::string> entered;  // the names that entered the file's folder, in turn
    };
    const std::vector<Case> cases = {
            {"with the run's work folder", u"\\Temp\\Work",
             unnamedFiles ? std::vector<std::string> {"note.txt"} : beside},
            {"with a work folder that has gone", u"\\Temp\\Gone", beside},
            {"with none", u"", beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The watch has to start before the script runs, and a fresh one for each case keeps the
        // names of one case out of the next.
        EnteredNames entered(device.host("Data"));
        ASSERT_TRUE(entered.watching());
        auto host = device.script();
        // Loading the script already runs its body, so the staging folder must be set before
        // loadScript; set later, it would come after the file had been written.
        host->setStagingFolder(c.staging);
        // The case's own name is the text written, so the read below cannot pass on bytes left by
        // the previous case. The assert around the close turns a failed close into a failed load,
        // which the test then reports with the script's error text.
        ASSERT_TRUE(host->loadScript(scriptText(std::string("local f = io.open('/Data/note.txt', 'w') f:write([[") +
                                                c.what + "]]) assert(f:close())")))
                << scriptNarrow(host->getErrorText());
        EXPECT_EQ(entered.take(), c.entered);
        EXPECT_EQ(device.read("Data/note.txt"), c.what);
        // One entry means that only note.txt is left, whichever way the new bytes were named.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host("Data")), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(device.host("Temp/Work")), {}), 1);
    }
}

// io.tmpfile's file is a device file in the device's temporary folder, removed when it is closed.
TEST(ScriptSandbox, TmpfileLivesInTheDevicesTemporaryFolder)
{
    ScriptDevice device;
    // One host serves both loadScript calls, because the global "scratch" set by the first must
    // still exist for the second to close it.
    auto host = device.script();
    // Collects contents, not names, because the test does not know the name the file is given. A
    // Temp folder that does not exist counts as holding no files.
    auto temporaryFiles = [&device] {
        std::vector<std::string> contents;
        if (device.exists("Temp"))
            for (const auto& entry : std::filesystem::directory_iterator(device.host("Temp")))
                contents.push_back(TempDeviceRoot::readHost(entry.path()));
        return contents;
    };
    // The flush is needed for the host to see the text while the stream is still open; otherwise
    // it could remain in the stream's buffer and the file would look empty.
    ASSERT_TRUE(host->loadScript(u"scratch = io.tmpfile() scratch:write('scratch') scratch:flush()"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>({"scratch"}));
    ASSERT_TRUE(host->loadScript(u"scratch:close()"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>());
}

// Scripts log with traceback and getinfo; what reaches the interpreter's internals is gone.
TEST(ScriptSandbox, DebugKeepsWhatScriptsLogWith)
{
    ScriptDevice device;
    // The first case stores the result of probe() in a local instead of returning the call
    // directly: a tail call would drop the caller's frame, and Lua could no longer tell the name
    // "probe". The "nil" for func shows that function values are withheld even when asked for with
    // 'f'. The last case counts how many of its 14 listed names are missing, so 14 means that
    // every one of them is gone.
    const std::vector<ScriptCase> cases = {
            {"getinfo counts levels from the script",
             "local function probe() return debug.getinfo(1, 'nSl') end local i = probe()"
             " return i.name, i.what, i.currentline, tostring(i.func)",
             {"probe", "Lua", "1", "nil"}},
            {"getinfo of a function",
             "return debug.getinfo(print).what, tostring(debug.getinfo(print, 'f').func)",
             {"C", "nil"}},
            {"traceback",
             "return (debug.traceback('here', 1):match('^here\\nstack traceback:'))",
             {"here\nstack traceback:"}},
            {"what goes",
             "local gone = {} for _, name in ipairs({'debug', 'gethook', 'getlocal', 'getmetatable', 'getregistry',"
             " 'getupvalue', 'getuservalue', 'sethook', 'setlocal', 'setmetatable', 'setupvalue', 'setuservalue',"
             " 'upvalueid', 'upvaluejoin'}) do if debug[name] == nil then gone[#gone + 1] = name end end"
             " return #gone",
             {"14"}},
    };
    expectScriptResults(device, cases, true);
}

// "\Host" (the program's own folder) is not the device's: no file call of a script reaches it.
TEST(ScriptSandbox, TheProgramsHostFolderIsOutOfReach)
{
    // No Host folder is made on this device, so names under "\Host" have no target below its root,
    // and each call in the table is expected to fail.
    ScriptDevice device;
    device.write("Data/mine.txt", "device");
    const std::filesystem::path folder = platform::hostProgramFolder();
    // An empty folder would turn the paths built from it below into relative ones, and the checks
    // would look in the wrong place, so the test stops here.
    ASSERT_FALSE(folder.empty()) << "the test program lies outside the device root";
    // Names of this process only: test programs run side by side in one folder.
    const std::string tag = "kxlua-" + std::to_string(getpid()) + "-";
    const std::filesystem::path sentinel = folder / (tag + "sentinel.txt");
    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before any script runs.
    std::ofstream(sentinel, std::ios::binary) << "host";
    std::vector<ScriptCase> cases = {
            {"io.open creating", "return tostring(io.open(H .. 'made.txt', 'w'))", {"nil"}},
            {"io.open reading", "return tostring(io.open(H .. 'sentinel.txt'))", {"nil"}},
            {"io.open appending", "return tostring(io.open(H .. 'sentinel.txt', 'a'))", {"nil"}},
            {"io.lines", "return tostring((pcall(io.lines, H .. 'sentinel.txt')))", {"false"}},
            {"io.input", "return tostring((pcall(io.input, H .. 'sentinel.txt')))", {"false"}},
            {"io.output", "return tostring((pcall(io.output, H .. 'out.txt')))", {"false"}},
            {"os.rename into it", "return tostring(os.rename('\\\\Data\\\\mine.txt', H .. 'moved.txt'))", {"nil"}},
            {"os.rename out of it",
             "return tostring(os.rename(H .. 'sentinel.txt', '\\\\Data\\\\taken.txt'))",
             {"nil"}},
            {"os.remove", "return tostring(os.remove(H .. 'sentinel.txt'))", {"nil"}},
            {"dofile", "return tostring((pcall(dofile, H .. 'sentinel.txt')))", {"false"}},
    };
    // Each body gets a local H holding the folder and the tag. With process id 123, H ..
    // 'made.txt' is "\Host\kxlua-123-made.txt", which is the same name the host-side checks below
    // build from folder and tag.
    for (ScriptCase& c : cases)
        c.script = "local H = '\\\\Host\\\\" + tag + "' " + c.script;
    expectScriptResults(device, cases, true);
    // One read covers several cases: appending, renaming away or removing the file would each have
    // changed or lost this text.
    EXPECT_EQ(TempDeviceRoot::readHost(sentinel), "host");
    for (const char* name : {"made.txt", "out.txt", "moved.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(folder / (tag + name))) << name;
        // The expectation above does not end the test, so a file that did get out is still deleted
        // and cannot disturb a later run.
        std::filesystem::remove(folder / (tag + name));
    }
    std::filesystem::remove(sentinel);
    EXPECT_EQ(device.read("Data/mine.txt"), "device");
    EXPECT_FALSE(device.exists("Data/taken.txt"));
}

// A link swapped in while scripts open files: the file opened is the one the device resolved,
// never a file outside the root that the link pointed to a moment later.
TEST(ScriptSandbox, IoOpensWhatTheDeviceResolvedWhileALinkIsSwapped)
{
    ScriptDevice device;
    device.write("inside/f.txt", "inside");
    // The folder stands beside the root and carries the root's own name, so devices with different
    // roots get different outside folders.
    const std::filesystem::path outside = device.root().parent_path() / (device.root().filename().string() + "-out");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "f.txt", std::ios::binary) << "outside";
    // The target is relative and resolves from the folder that holds the link, so "Data" starts
    // out pointing at the device's own "inside" folder.
    std::filesystem::create_directory_symlink("inside", device.host("Data"));
    std::atomic<bool> stop {false};
    std::thread swapper([&] {
        // Each round builds the link as Data.next and renames it over Data. The rename replaces
        // the old link in one step, so Data never goes missing and the script meets either one
        // target or the other. The first round points outside, the next inside, and so on. Errors
        // are ignored because a failed round only skips a swap, and the removal at the start
        // clears a Data.next that such a round left behind.
        for (bool in = false; !stop; in = !in) {
            std::error_code ignored;
            const std::filesystem::path next = device.host("Data.next");
            std::filesystem::remove(next, ignored);
            std::filesystem::create_directory_symlink(in ? std::filesystem::path("inside") : outside, next, ignored);
            std::filesystem::rename(next, device.host("Data"), ignored);
        }
    });
    // A failed open is fine here, since the link may point outside at that moment; only text other
    // than "inside" ends the loop early, and it is returned so that the failure shows what was
    // read. The writes go to w0.txt to w9.txt and are judged afterwards from the outside folder.
    // Counting in "seen" keeps a run in which every open failed from passing.
    const auto results = device.run(mainScript(
            "local seen = 0 "
            "for i = 1, 3000 do "
            "  local f = io.open('\\\\Data\\\\f.txt') "
            "  if f then local t = f:read('a') f:close() if t ~= 'inside' then return 'read ' .. t end seen = seen + 1 "
            "end "
            "  local w = io.open('\\\\Data\\\\w' .. (i % 10) .. '.txt', 'w') if w then w:close() end "
            "  local ok, lines = pcall(io.lines, '\\\\Data\\\\f.txt') "
            "  for l in ok and lines or function() end do if l ~= 'inside' then return 'lines ' .. l end end "
            "end "
            "return seen > 0 and 'inside only' or 'never opened'"));
    // The thread must stop and be joined before the outside folder is listed and removed, and a
    // joinable thread that is destroyed would end the program.
    stop = true;
    swapper.join();
    EXPECT_EQ(results, std::vector<std::string>({"inside only"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        names.push_back(entry.path().filename().string());
    // A write that followed the link outside would have left one of the w files next to f.txt.
    EXPECT_EQ(names, std::vector<std::string>({"f.txt"})) << "files created outside the root";
    // The folder lies outside the device root, so the test removes it itself.
    std::filesystem::remove_all(outside);
}

// The pattern functions are the installer's own (they stop at the run's cancel): each call answers
// as the stock interpreter answers it, results and errors alike, the stock "lua5.3" as judge.
TEST(ScriptSandbox, PatternFunctionsAnswerAsTheStockLibrary)
{
    // Each entry is one Lua expression, and many sit on a limit. In 'hello', a find of '' from 6
    // is just past the last character and gives 6 and 5, while from 10 it gives nil. Likewise 33
    // captures exceed the stock limit of 32, and 300 optional items go past its matching depth of
    // 200, where 150 stay below it. An entry must give results without line breaks or addresses,
    // because the outputs are compared line by line.
    const std::vector<std::string> calls = {
            "('hello world'):find('o w')",
            "('hello world'):find('o', 6)",
            "('hello'):find('l+')",
            "('hello'):find('', 10)",
            "('hello'):find('', 6)",
            "('hello'):find('', -2)",
            "('abc'):find('c', -1)",
            "('abc'):match('a', -10)",
            "('a.b+c'):find('.', 1, true)",
            "('a.b+c'):find('+c')",
            "('a.b+c'):find('b+', 1, true)",
            "string.find(12345, 34)",
            "('a\\0b'):find('\\0', 1, true)",
            "('a\\0b'):find('%z')",
            "('a\\0b\\0'):find('[\\0]b(.)')",
            "('key = value '):match('^%s*([^=]-)%s*=%s*(.-)%s*$')",
            "('  trim me  '):match('^%s*(.-)%s*$')",
            "('THE (quick) fox'):find('%((%a+)%)')",
            "('f(a(b)c)d'):match('%b()')",
            "('f(a(b'):match('%b()')",
            "('THE (quick) fox'):match('%f[%a]%a+', 5)",
            "('THE END'):gsub('%f[%w]%w+', 'X')",
            "('hello'):match('()ll()')",
            "('abcabc'):match('(a)(b)c%1%2')",
            "('abc'):match('((a)(b))')",
            "('key=val'):find('(%w+)=(%w+)')",
            "(']'):find('[]]')",
            "('a-'):find('[a%-]+')",
            "('x^'):find('[%^x]+')",
            "('Zz'):find('[^a-z]')",
            "('-'):find('[a-]')",
            "('abc123 ,;'):match('[%d]+')",
            "('abc123 ,;'):match('%p+')",
            "('abc123 ,;'):match('%S+%s')",
            "('abc123'):match('%D*')",
            "('Aa1_'):gsub('%w', '.')",
            "('a$b'):find('$b')",
            "('ab'):find('b$')",
            "('ab'):find('^b')",
            "('aaa'):find('a-b')",
            "('aaab'):find('a-b')",
            "('colour color'):gsub('colou?r', 'C')",
            "('x=1, y=2'):gsub('(%w+)=(%w+)', '%2=%1')",
            "('abc'):gsub('', '-')",
            "('abc'):gsub('%w', '%0%0', 2)",
            "('abc'):gsub('%w', '%%')",
            "('abc'):gsub('b', 0)",
            "('abc'):gsub('abc', 'x', 0)",
            "('aaa'):gsub('^a', 'b')",
            "('abc'):gsub('^', 'x')",
            "('abc'):gsub('x*', '-')",
            "('hello world'):gsub('%w+', {hello = 'HI', world = false})",
            "('hello world'):gsub('%w+', function(w) return #w end)",
            "('hello world'):gsub('(o)()', function(o, p) if p > 6 then return nil end return p end)",
            "('abc'):gsub('b', true)",
            "('abc'):gsub('b', function() return {} end)",
            "('abc'):gsub('b', '%2')",
            "('abc'):gsub('(b)', '%2')",
            "('abc'):gsub('b', '%')",
            "('abc'):gsub('b', '%x')",
            "(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end"
            " return table.concat(t, ',') end)()",
            "(function() local t = {} for p in ('abc'):gmatch('()x*') do t[#t + 1] = p end"
            " return table.concat(t, ',') end)()",
            "(function() local n = 0 for _ in ('^a^a'):gmatch('^a') do n = n + 1 end return n end)()",
            "(function() local t = {} for w in ('one two'):gmatch('%a+') do t[#t + 1] = w end"
            " return table.concat(t, ',') end)()",
            "('a'):find('%')",
            "('a'):find('[a')",
            "('a'):find('[^')",
            "('a'):find('(a')",
            "('a'):find('a)')",
            "('a'):find('%f')",
            "('a'):find('%fa')",
            "('a'):find('%b')",
            "('a'):find('%ba')",
            "('a'):match('%1')",
            "('a'):match('(a)%2')",
            "('a'):match('(a%1)')",
            "('a'):match('%0')",
            "(('x'):rep(40)):match(('(x)'):rep(33))",
            "(('a'):rep(300)):match(('a?'):rep(300))",
            "(('a'):rep(150)):match(('a?'):rep(150))",
            "string.find()",
            "string.find('a')",
            "string.gsub('a', 'a')",
            "string.gsub('a', 'a', 'b', 'x')",
            "string.gmatch('a')",
    };
    // The type is written before each value, so the number 1 and the string '1' do not compare
    // equal. Counting with select('#', ...) keeps nil results, including trailing ones, which the
    // length of a table could lose.
    std::string program =
            "local function show(...) local out = {} for i = 1, select('#', ...) do local v = select(i, ...)"
            " out[i] = type(v) .. ':' .. tostring(v) end return table.concat(out, ' ') end local lines = {}\n";
    // The pcall turns an error into a result, false and the message, so one failing call does not
    // stop the rest. Every call gets a line of its own, and both interpreters compile the same
    // text, so line numbers in messages agree too.
    for (const std::string& call : calls)
        program += "lines[#lines + 1] = show(pcall(function() return " + call + " end))\n";
    program += "return table.concat(lines, '\\n')";
    // One chunk name for both, as error messages carry it.
    const std::string chunk = "local calls = assert(load([==[" + program + "]==], '=calls')) ";
    // The program is passed inside [==[ ]==] because patterns such as '[]]' contain "]]", which
    // would end a plain long string. Long strings also leave backslashes alone, so '\0' is first
    // interpreted by the inner load. The peer prints the text, while the device below returns it
    // from Main.
    const PeerResult stock = runPeer({"lua5.3", "-"}, chunk + "io.write(calls())");
    ASSERT_EQ(stock.exitCode, 0) << stock.err;
    ScriptDevice device;
    const Strings ours = device.run(chunk + "function Main() return calls() end", 1);
    ASSERT_EQ(ours.size(), 1u);
    std::istringstream stockLines(stock.out);
    std::istringstream ourLines(ours[0]);
    // Both outputs hold one line for each call in the same order, so the lines pair up with the
    // list. The strings are new in each round: if one side runs out of lines, its string stays
    // empty and shows as a mismatch.
    for (const std::string& call : calls) {
        std::string expected;
        std::string got;
        std::getline(stockLines, expected);
        std::getline(ourLines, got);
        EXPECT_EQ(got, expected) << call;
    }
}

}  // namespace
