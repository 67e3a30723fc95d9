// The log file: rotation over ten numbered files, the sequence file, the line format, buffering
// and the exit-time last line.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/Logger.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// The prefix of every line; matched alone, because std::regex recurses once per character and a
// long line would exhaust the stack.
const std::regex kPrefix(R"(T\d\d:\d\d:\d\d\.\d\d\dZ ; [0-9a-f]{8} ; )");
constexpr size_t kPrefixLength = 28;

// The texts of a log file's lines, after checking the byte-order mark and each line's prefix.
std::vector<std::string> lineTexts(const std::string& file)
{
    std::vector<std::string> texts;
    if (file.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        ADD_FAILURE() << "no byte-order mark";
        return texts;
    }
    size_t start = 3;
    while (start < file.size()) {
        size_t end = file.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << file.substr(start);
            break;
        }
        std::string line = file.substr(start, end - start);
        if (line.size() >= kPrefixLength && std::regex_match(line.substr(0, kPrefixLength), kPrefix))
            texts.push_back(line.substr(kPrefixLength));
        else
            ADD_FAILURE() << "line without prefix: " << line;
        start = end + 2;
    }
    return texts;
}

std::string readLog(const TestDevice& device, const Logger& logger)
{
    return device.read(logger.filePath().GetString());
}

}  // namespace

TEST(LogRotation, SequenceFileChoosesTheNextOfTenFiles)
{
    struct Case {
        const char* stored;  // nullptr: no sequence file
        unsigned expected;
    } cases[] = {
            {nullptr, 1},          {"1", 2},       {"9", 10}, {"10", 1}, {"11", 1}, {"4294967295", 1},
            {"99999999999999", 1}, {"garbage", 1}, {"", 1},   {"-3", 1}, {" 7", 8}, {"5\r\n", 6},
    };
    for (const Case& c : cases) {
        TestDevice device;
        device.makeFolder(u"\\logs");
        if (c.stored)
            device.write(u"\\logs\\app.seq.ini", c.stored);
        auto logger = Logger::create(u"\\logs", u"app");
        ASSERT_TRUE(logger->isOpen()) << (c.stored ? c.stored : "(none)");
        CString expectedPath;
        expectedPath.Format(u"\\logs/app%u.log.txt", c.expected);
        EXPECT_EQ(logger->filePath(), expectedPath) << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(device.read(u"\\logs\\app.seq.ini"), std::to_string(c.expected));
    }
}

TEST(LogRotation, ElevenRunsWrapAndOverwriteTheOldestFile)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    for (int run = 1; run <= 11; ++run) {
        auto logger = Logger::create(u"\\logs", u"app");
        CString text;
        text.Format(u"run %d", run);
        logger->log(LOG_CHANNELS_ALL, text.GetLength(), text.GetString());
    }
    for (unsigned n = 1; n <= 10; ++n) {
        CString name;
        name.Format(u"\\logs\\app%u.log.txt", n);
        EXPECT_TRUE(device.exists(name.GetString())) << n;
    }
    EXPECT_FALSE(device.exists(u"\\logs\\app11.log.txt"));
    EXPECT_FALSE(device.exists(u"\\logs\\app0.log.txt"));
    std::vector<std::string> first = lineTexts(device.read(u"\\logs\\app1.log.txt"));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1], "run 11");
    std::vector<std::string> tenth = lineTexts(device.read(u"\\logs\\app10.log.txt"));
    ASSERT_EQ(tenth.size(), 3u);
    EXPECT_EQ(tenth[1], "run 10");
    EXPECT_EQ(device.read(u"\\logs\\app.seq.ini"), "1");
}

TEST(LogFile, LinesCarryPrefixAndUtf8TextAndEndWithLoggingFinished)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    CString path;
    {
        auto logger = Logger::create(u"\\logs", u"app");
        path = logger->filePath();
        const std::u16string text = u"Gr\u00FC\u00DFe \u20AC \U0001D11E";
        logger->log(LOG_CHANNELS_ALL, static_cast<int>(text.size()), text.c_str());
        const char16_t broken[] = {u'a', 0xD800, u'b'};  // a pair cut in half
        logger->log(LOG_CHANNELS_ALL, 3, broken);
        logger->log(LOG_CHANNELS_ALL, 3, u"abcdef");  // exactly `length` units
    }
    std::vector<std::string> texts = lineTexts(device.read(path.GetString()));
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(std::regex_match(texts[0],
                                 std::regex(R"(Program .* started on \d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d UTC)")))
            << texts[0];
    EXPECT_EQ(texts[1], "Gr\xC3\xBC\xC3\x9F"
                        "e \xE2\x82\xAC \xF0\x9D\x84\x9E");
    EXPECT_EQ(texts[2], "a\xEF\xBF\xBD"
                        "b");
    EXPECT_EQ(texts[3], "abc");
    EXPECT_EQ(texts[4], "Logging finished");
}

TEST(LogFile, EmptyTextsAndOtherChannelsWriteNothing)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    auto logger = Logger::create(u"\\logs", u"app");
    logger->flush();
    const std::string before = readLog(device, *logger);
    logger->log(LOG_CHANNELS_ALL, 0, u"text");
    logger->log(LOG_CHANNELS_ALL, -1, u"text");
    logger->log(LOG_CHANNELS_ALL, 4, nullptr);
    logger->log(LOG_CHANNELS_ALL, 4, u"");  // an empty text, whatever length comes with it
    logger->log(0x2, 4, u"text");           // no bit in common with the file channel
    logger->flush();
    EXPECT_EQ(readLog(device, *logger), before);
}

TEST(LogFile, LinesStayBufferedUntilFullFlushedOrAfterAPause)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    DWORD tick = 1000;
    auto logger = Logger::create(u"\\logs", u"app", [&tick] { return tick; });
    const std::filesystem::path file = device.host(logger->filePath().GetString());
    tick += 4000;
    logger->log(LOG_CHANNELS_ALL, 5, u"early");
    EXPECT_EQ(std::filesystem::file_size(file), 0u) << "a burst stays in memory";

    tick += 5001;  // a pause of more than five seconds: this line goes out with all before it
    logger->log(LOG_CHANNELS_ALL, 5, u"after");
    std::vector<std::string> texts = lineTexts(TestDevice::readHost(file));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "after");

    tick += 10;
    logger->log(LOG_CHANNELS_ALL, 4, u"more");
    EXPECT_EQ(lineTexts(TestDevice::readHost(file)).size(), 3u);
    // Filling the buffer writes what it held before the new line.
    const std::u16string filler(3000, u'x');
    logger->log(LOG_CHANNELS_ALL, 3000, filler.c_str());
    EXPECT_EQ(lineTexts(TestDevice::readHost(file)).size(), 3u);
    logger->log(LOG_CHANNELS_ALL, 3000, filler.c_str());
    texts = lineTexts(TestDevice::readHost(file));
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[3], "more");

    tick = 0xFFFFF000u;
    logger->log(LOG_CHANNELS_ALL, 1, u"w");
    EXPECT_EQ(lineTexts(TestDevice::readHost(file)).size(), 7u);
    tick = 0x1000u;  // 8192 ms later, across the wrap of the tick count
    logger->log(LOG_CHANNELS_ALL, 1, u"v");
    EXPECT_EQ(lineTexts(TestDevice::readHost(file)).size(), 8u);
    tick = 0x1010u;
    logger->log(LOG_CHANNELS_ALL, 1, u"u");
    EXPECT_EQ(lineTexts(TestDevice::readHost(file)).size(), 8u);
}

// A process killed (or hung) a second and more after its last line has it in its file, though the
// buffer is far from full and no line follows.
TEST(LogFile, KilledProcessKeepsLinesOlderThanASecond)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto logger = Logger::create(u"\\logs", u"killed");
        logger->log(LOG_CHANNELS_ALL, 9, u"last line");
        for (;;)
            ::pause();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::vector<std::string> texts = lineTexts(device.read(u"\\logs\\killed1.log.txt"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "last line");
}

// The log's timer neither delays the end of a logger nor outlives a fork half-way: a child forked
// while lines wait closes the logger it inherited at once, and so does the parent.
TEST(LogFile, LoggerWithWaitingLinesClosesAtOnceAlsoInAForkedChild)
{
    using std::chrono::steady_clock;
    constexpr auto kAtOnce = std::chrono::milliseconds(500);
    TestDevice device;
    device.makeFolder(u"\\logs");
    auto logger = Logger::create(u"\\logs", u"app");
    const std::filesystem::path file = device.host(logger->filePath().GetString());
    logger->log(LOG_CHANNELS_ALL, 7, u"waiting");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const steady_clock::time_point start = steady_clock::now();
        logger.reset();
        ::_exit(steady_clock::now() - start < kAtOnce ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 500 && ended == 0; ++wait) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the forked child's logger did not close";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    logger->log(LOG_CHANNELS_ALL, 4, u"last");
    const steady_clock::time_point start = steady_clock::now();
    logger.reset();
    EXPECT_LT(steady_clock::now() - start, kAtOnce);
    // The child wrote the lines it inherited into the same file: only the end is the parent's own.
    const std::string text = TestDevice::readHost(file);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"( ; last\r\n.* ; Logging finished\r\n$)"))) << text;
}

TEST(LogFile, LineLongerThanTheBufferKeepsTheOrderOfCalls)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    auto logger = Logger::create(u"\\logs", u"app", [] { return DWORD(7); });
    logger->log(LOG_CHANNELS_ALL, 6, u"before");
    const std::u16string longLine(5000, u'L');
    logger->log(LOG_CHANNELS_ALL, static_cast<int>(longLine.size()), longLine.c_str());
    logger->log(LOG_CHANNELS_ALL, 5, u"after");
    logger->flush();
    std::vector<std::string> texts = lineTexts(readLog(device, *logger));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "before");
    EXPECT_EQ(texts[2], std::string(5000, 'L'));
    EXPECT_EQ(texts[3], "after");
}

TEST(LogFile, DebuggerGetsTheWholeLineInPiecesWithNulsShownAsDots)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    auto logger = Logger::create(u"\\logs", u"app");
    std::vector<std::u16string> pieces;
    platform::setDebugOutputSink([&pieces](std::u16string_view piece) { pieces.emplace_back(piece); });
    std::u16string text(600, u'd');
    text[300] = u'\0';
    logger->log(LOG_CHANNELS_ALL, static_cast<int>(text.size()), text.c_str());
    logger->log(LOG_CHANNEL_FILE, 4, u"file");  // file only: nothing to the debugger
    platform::setDebugOutputSink({});
    ASSERT_EQ(pieces.size(), 3u);
    std::u16string joined;
    for (const std::u16string& piece : pieces) {
        EXPECT_LE(piece.size(), 250u);
        joined += piece;
    }
    std::u16string expected = text;
    expected[300] = u'.';
    EXPECT_EQ(joined.size(), 28 + 600 + 2u);
    EXPECT_EQ(joined.substr(28), expected + u"\r\n");
}

TEST(LogFile, UnwritableFolderLeavesTheLoggerClosed)
{
    TestDevice device;
    auto logger = Logger::create(u"\\missing\\folder", u"app");
    EXPECT_FALSE(logger->isOpen());
    EXPECT_TRUE(logger->filePath().IsEmpty());
    logger->log(LOG_CHANNELS_ALL, 4, u"text");  // dropped without harm
    logger->flush();
}

// A storage that is full when lines come keeps them waiting, and takes them once it has room again
// (the run deleted files meanwhile): the log does not end empty. A line longer than the buffer waits
// the same way.
TEST(LogFile, LinesWaitWhileTheStorageIsFullAndGoOutOnceItHasRoom)
{
    TestDevice device;
    device.makeFolder(u"\\logs");
    device.profile("[DiskSpace]\n\\logs=0,1000000\n");
    DWORD tick = 1000;
    auto logger = Logger::create(u"\\logs", u"app", [&tick] { return tick; });
    ASSERT_TRUE(logger->isOpen());
    const std::filesystem::path file = device.host(logger->filePath().GetString());
    logger->log(LOG_CHANNELS_ALL, 5, u"first");
    const std::u16string longLine(5000, u'y');
    logger->log(LOG_CHANNELS_ALL, static_cast<int>(longLine.size()), longLine.c_str());
    tick += 6000;
    logger->log(LOG_CHANNELS_ALL, 6, u"second");
    logger->flush();
    EXPECT_EQ(std::filesystem::file_size(file), 0u) << "the storage took nothing";

    device.profile("[DiskSpace]\n\\logs=1000000,1000000\n");
    tick += 6000;
    logger->log(LOG_CHANNELS_ALL, 5, u"third");
    logger->flush();
    const std::vector<std::string> texts = lineTexts(TestDevice::readHost(file));
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[1], "first");
    EXPECT_EQ(texts[2], std::string(5000, 'y'));
    EXPECT_EQ(texts[3], "second");
    EXPECT_EQ(texts[4], "third");
}

// The process-wide logger: it is made on first use and writes its last line when the process
// ends, so it is driven in a child process. The child runs this test again up to the statement,
// and finds the parent's device root through the environment.
TEST(ProcessLog, WritersDbgchkAndTheLastLineAtExit)
{
    ScopedDeathTestStyle style("threadsafe");
    const char* shared = std::getenv("KX_TEST_PROCESS_LOG_ROOT");
    std::string root;
    std::unique_ptr<TestDevice> device;
    if (shared) {
        root = shared;
        setenv("KX_DEVICE_ROOT", root.c_str(), 1);
        platform::resetDeviceRootForTests();
    } else {
        device = std::make_unique<TestDevice>();
        root = device->root().string();
        setenv("KX_TEST_PROCESS_LOG_ROOT", root.c_str(), 1);
    }
    EXPECT_EXIT(
            {
                AppFolders::instance().setLogFolder(u"\\logs", 0);
                // Writing, even the first line that makes the log file, keeps the caller's last error.
                SetLastError(ERROR_SHARING_VIOLATION);
                LogPrintf(u"wide %s %d %hs", u"text", 42, "narrow");
                LogPrintf(u"");
                std::string narrow(3000, 'n');
                LogPrintfA("narrow %s end", narrow.c_str());
                DBGCHK("");
                DBGCHK("message");
                const bool kept = GetLastError() == ERROR_SHARING_VIOLATION;
                std::exit(getLogFilePath().IsEmpty() ? 1 : kept ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "");
    unsetenv("KX_TEST_PROCESS_LOG_ROOT");
    if (!device)
        return;
    const std::string base = "zelutils_tests";
    const std::string file = TestDevice::readHost(device->root() / "logs" / (base + "1.log.txt"));
    std::vector<std::string> texts = lineTexts(file);
    ASSERT_EQ(texts.size(), 6u) << file;
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(Program \\Host/zelutils_tests started on .* UTC)")))
            << texts[0];
    EXPECT_EQ(texts[1], "wide text 42 narrow");
    EXPECT_EQ(texts[2], "narrow " + std::string(3000, 'n') + " end");
    EXPECT_TRUE(std::regex_match(texts[3], std::regex(R"(DBGCHK  .*LoggerTest\.cpp:\d+)"))) << texts[3];
    EXPECT_TRUE(std::regex_match(texts[4], std::regex(R"(DBGCHK message .*LoggerTest\.cpp:\d+)"))) << texts[4];
    EXPECT_EQ(texts[5], "Logging finished");
    EXPECT_EQ(TestDevice::readHost(device->root() / "logs" / (base + ".seq.ini")), "1");
}
