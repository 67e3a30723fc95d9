// Loading modules by name through the cache, and the user message when one cannot be loaded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/process/ModuleApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/LoadedModule.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/log/MessageReporter.h"
#include "zellibs/zelutils/log/ModuleFunction.h"
#include "zellibs/zelutils/log/TextTranslator.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Keeps the texts instead of showing them, so a test can count the messages and compare their
// wording.
class RecordingReporter : public MessageReporter {
public:
    void showWarning(const CString& text) override { warnings.push_back(text); }
    std::vector<CString> warnings;
};

// Marks every piece it translates, so the test sees that each piece went through it.
class BracketTranslator : public TextTranslator {
public:
    CString translateA(const char* text) override { return u"[" + CString(text) + u"]"; }
};

class LoadedModuleTest : public ::testing::Test {
protected:
    void SetUp() override { setMessageReporter(&reporter); }
    void TearDown() override
    {
        // The hooks are process-wide, while the reporter lives in this fixture and a translator in
        // a test body. Passing null brings back the defaults, so no later test reaches a destroyed
        // object.
        setMessageReporter(nullptr);
        setTextTranslator(nullptr);
    }
    int logLinesContaining(const std::string& text)
    {
        // Lines may still be waiting in the log's buffer, so they are written out before the file
        // is read.
        LogFlush();
        const std::string log = device.read(getLogFilePath().GetString());
        int count = 0;
        // Counts occurrences rather than lines: a text that stands twice in one line adds two.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // Each test gets its own device root and with it a new log, so the counts do not include lines
    // from earlier tests.
    TestDevice device;
    RecordingReporter reporter;
};

}  // namespace

TEST_F(LoadedModuleTest, CachedNameGainsAReferenceWithoutLoadingAgain)
{
    HMODULE first = loadModule(u"coredll.dll", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 1);
    // The second call returns the same handle and only raises the count, so the log below holds a
    // single load line.
    EXPECT_EQ(loadModule(u"coredll.dll", false), first);
    EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 2);
    EXPECT_EQ(moduleReferenceCount(u"COREDLL.DLL"), 0) << "names compare with case";
    EXPECT_EQ(logLinesContaining("load coredll.dll  "), 1);
    {
        // The scoped object takes one reference and gives it back at the end of the block: the
        // count goes from 2 to 3 and back to 2.
        LoadedModule scoped(u"coredll.dll");
        EXPECT_EQ(scoped.handle(), first);
        EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 3);
    }
    EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 2);
    releaseModule(first);
    releaseModule(first);
    EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 0);
    releaseModule(first);  // no longer cached: left alone
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST_F(LoadedModuleTest, MissingModuleIsLoggedAndShownThroughTheTranslator)
{
    BracketTranslator translator;
    setTextTranslator(&translator);
    EXPECT_EQ(loadModule(u"\\Windows\\missing.dll", false), nullptr);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    // The fixed pieces are in brackets because each was translated by itself. The module path
    // stands between them without brackets, as it must not be translated.
    EXPECT_EQ(reporter.warnings[0],
              CString(u"[Could not load module ]\\Windows\\missing.dll[.\r\n\r\n][Application reinstall may be "
                      u"needed. ][If the problem persists, collect application log files and contact support.]"));
    EXPECT_EQ(logLinesContaining("Could not load library \\Windows\\missing.dll err code = 126"), 1);
    EXPECT_EQ(logLinesContaining("Total Memory: 268435456 bytes, Free Memory: 134217728 bytes, Total VM: "
                                 "1073741824 bytes, Free VM: 536870912 bytes"),
              1);
    // A failed load must leave no entry in the cache.
    EXPECT_EQ(moduleReferenceCount(u"\\Windows\\missing.dll"), 0);
}

TEST_F(LoadedModuleTest, OtherLoadErrorsAskTheUserToRestart)
{
    // The file exists and starts like a library, but its other 60 bytes are zero, so loading fails
    // for another reason than a missing file. The literal is split because "E" would otherwise be
    // read as part of the hex escape.
    device.write(u"\\Windows\\broken.dll", std::string("\x7f"
                                                       "ELF",
                                                       4) +
                                                   std::string(60, '\0'));
    EXPECT_EQ(loadModule(u"\\Windows\\broken.dll", false), nullptr);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_GE(reporter.warnings[0].Find(u"Save your work and quit application. Restarting device may be needed "
                                        u"as well. If the problem"),
              0)
            << "error " << GetLastError();
}

TEST_F(LoadedModuleTest, QuietFailureShowsNothing)
{
    // The second argument silences only the message to the user; the failure is still logged.
    EXPECT_EQ(loadModule(u"missing.dll", true), nullptr);
    EXPECT_TRUE(reporter.warnings.empty());
    EXPECT_EQ(logLinesContaining("Could not load library missing.dll"), 1);
}

TEST_F(LoadedModuleTest, FunctionsAreFoundOrLoggedAsMissing)
{
    {
        ModuleFunction tick(u"GetTickCount64", u"coredll.dll");
        ASSERT_TRUE(tick);
        EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 1);
        ModuleFunction missing(u"NoSuchExport", u"coredll.dll");
        EXPECT_FALSE(missing);
        // The module was found even though the function was not, so this object holds a reference
        // too. Both are given back at the end of the block.
        EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 2);
        EXPECT_EQ(logLinesContaining("Missing function 'NoSuchExport' in coredll.dll. Error code: 127"), 1);
    }
    EXPECT_EQ(moduleReferenceCount(u"coredll.dll"), 0);
    LoadedModule absent(u"absent.dll");
    // Asking a module that failed to load for a function gives null and no further message. The
    // single warning counted below comes from the load itself.
    EXPECT_EQ(absent.getFunction(u"Anything"), nullptr);
    EXPECT_EQ(reporter.warnings.size(), 1u);
}

TEST(MessageHooks, DefaultsAnswerUntilAnObjectIsInstalled)
{
    // Kept so that the end of the test can check that the same default object returns.
    MessageReporter* fallback = getMessageReporter();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->ask(u"Continue?", 0x10000), 6);
    EXPECT_EQ(fallback->prepareText(u"same"), CString(u"same"));
    RecordingReporter recording;
    setMessageReporter(&recording);
    EXPECT_EQ(getMessageReporter(), &recording);
    recording.showError(u"error text");  // the default forwards errors to showWarning
    ASSERT_EQ(recording.warnings.size(), 1u);
    EXPECT_EQ(recording.warnings[0], CString(u"error text"));
    // The recording object is local, so it has to be taken out before the test ends.
    setMessageReporter(nullptr);
    EXPECT_EQ(getMessageReporter(), fallback);

    TextTranslator* translator = getTextTranslator();
    EXPECT_EQ(translator->translateA("caf\xE9"), CString(u"caf\u00E9")) << "default code page 1252";
    EXPECT_EQ(translator->translate(u"x"), CString(u"x"));

    // Only the address matters here: the hook is stored and handed back, and the integer's value
    // plays no part.
    int cursor = 0;
    setWaitCursorHook(&cursor);
    EXPECT_EQ(getWaitCursorHook(), &cursor);
    setWaitCursorHook(nullptr);
    EXPECT_EQ(getWaitCursorHook(), nullptr);
}
