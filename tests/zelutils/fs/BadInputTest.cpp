// Bad input to the text and file functions: each case fails with the device's error code and a
// line in the log that names the cause, and nothing crashes.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "zellibs/zelutils/fs/DirectoryIterator.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/MappedFile.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// The log is flushed first, so that lines still buffered are in the file when it is read.
std::string logText(const TestDevice& device)
{
    LogFlush();
    return device.read(getLogFilePath().GetString());
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty piece is not a useful argument, since it matches at every
// position.
size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(BadInput, FailsWithTheDeviceErrorAndALogLine)
{
    TestDevice device;
    device.makeFolder(u"\\data");
    device.write(u"\\data\\empty.bin", "");
    // 6 + 300 + 4 = 310 characters, beyond the 260 of the Windows MAX_PATH limit.
    const std::u16string longPath = u"\\data\\" + std::u16string(300, u'x') + u".txt";

    // logLine is a piece of the expected line, not the whole of it. For the over-long path it
    // leaves the path out and matches just the flags and the error.
    struct Case {
        const char* what;
        std::function<bool()> fails;  // true when the call reported its failure
        DWORD error;
        std::string logLine;
    } cases[] = {
            {"malformed UTF-8", [] { return utf8ToCString("ab\xC3(").IsEmpty(); }, ERROR_NO_UNICODE_TRANSLATION,
             "Text conversion from UTF-8 failed (error 1113)"},
            {"UTF-8 cut in a character",
             [] {
                 WCHAR out[8];
                 // The two bytes are the start of a three-byte character. The length is passed
                 // explicitly, so the conversion has to notice the cut at the end of its input.
                 // Failure is -1 here, not an empty string.
                 return multiByteToWide(out, 8, "\xE6\x97", 2, CP_UTF8) == -1;
             },
             ERROR_NO_UNICODE_TRANSLATION, "Text conversion from UTF-8 failed (error 1113)"},
            {"lone surrogate to UTF-8",
             [] {
                 // 0xD800 is the first half of a surrogate pair, and no second half follows it.
                 return toUtf8(CString(std::u16string {u'a', 0xD800})).empty();
             },
             ERROR_NO_UNICODE_TRANSLATION, "Text conversion to UTF-8 failed (error 1113)"},
            {"over-long path",
             [&] {
                 int errorClass = 0;
                 HANDLE file = openPlatformFile(longPath, PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass);
                 return file == INVALID_HANDLE_VALUE && errorClass == PF_ERROR_OTHER;
             },
             ERROR_FILENAME_EXCED_RANGE, "(flags 0x21, error 206)"},
            {"path that leaves the root",
             [] {
                 // The ".." would climb above the device root, so the open is refused with access
                 // denied although it asks to create the file.
                 int errorClass = 0;
                 HANDLE file =
                         openPlatformFile(u"\\..\\outside.txt", PF_CREATE_ALWAYS | PF_WRITE, nullptr, &errorClass);
                 return file == INVALID_HANDLE_VALUE && errorClass == PF_ERROR_ACCESS_DENIED;
             },
             ERROR_ACCESS_DENIED, "Could not open \\..\\outside.txt (flags 0x48, error 5)"},
            {"forbidden character",
             [] {
                 return openPlatformFile(u"\\data\\a<b.txt", PF_CREATE_ALWAYS | PF_WRITE, nullptr, nullptr) ==
                        INVALID_HANDLE_VALUE;
             },
             ERROR_INVALID_NAME, "Could not open \\data\\a<b.txt (flags 0x48, error 123)"},
            {"missing folder walked",
             [] {
                 // next() gives the same empty name at the normal end of a walk, so the list of
                 // unreadable folders is what tells a missing folder apart.
                 DirectoryIterator walk(u"\\data\\missing", true, DirectoryIterator::RETURN_FILES);
                 return walk.next().IsEmpty() && walk.unreadableFolders().size() == 1;
             },
             ERROR_PATH_NOT_FOUND, "Folder \\data\\missing is not there: nothing listed"},
            {"folder that cannot be made under a file",
             [&] {
                 // A plain file takes the place of the parent folder. It is written here, when the
                 // case runs, and the error is that of a missing path.
                 device.write(u"\\data\\file", "x");
                 return !createDirectories(u"\\data\\file\\sub");
             },
             ERROR_PATH_NOT_FOUND, "Could not create folder \\data\\file\\sub (error 3)"},
            {"empty file mapped",
             [] {
                 // An existing file without content has nothing to map, so the open fails and the
                 // object stays invalid.
                 MappedFile mapped;
                 return !mapped.open(u"\\data\\empty.bin", false, false, 0, 0) && !mapped.isValid();
             },
             ERROR_INVALID_PARAMETER, "Could not map \\data\\empty.bin (error 87)"},
            {"long path mapped",
             [&] {
                 MappedFile mapped;
                 return !mapped.open(longPath, false, false, 0, 0);
             },
             ERROR_FILENAME_EXCED_RANGE, "to map it (error 206)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases can share a log text, as the two UTF-8 ones do, so each case must add exactly one
        // match to the count it started with.
        const size_t before = countOf(logText(device), c.logLine);
        // Clears the code left by the case before, which could otherwise pass for this one's. The
        // result is read straight after the call, before logText reads files and may change it.
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(c.fails());
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(countOf(logText(device), c.logLine), before + 1);
    }
}

// A missing file is an ordinary answer, so the whole log must stay the same. The two opens differ
// in their error class: a file missing from an existing folder is PF_ERROR_NOT_FOUND, but a
// missing parent folder is PF_ERROR_OTHER with ERROR_PATH_NOT_FOUND.
TEST(BadInput, MissingFilesAreAnswersAndLeaveNoLine)
{
    TestDevice device;
    const std::string before = logText(device);
    int errorClass = 0;
    EXPECT_EQ(openPlatformFile(u"\\missing.txt", PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorClass, PF_ERROR_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(openPlatformFile(u"\\missing\\a.txt", PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorClass, PF_ERROR_OTHER);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    MappedFile mapped;
    EXPECT_FALSE(mapped.open(u"\\missing.txt", false, false, 0, 0));
    EXPECT_EQ(logText(device), before);
}

TEST(BadInput, FileThatShrinksUnderItsMappingStaysReadable)
{
    TestDevice device;
    const std::string content(64 * 1024, 'm');
    device.write(u"\\data.bin", content);
    MappedFile mapped;
    ASSERT_TRUE(mapped.open(u"\\data.bin", false, false, 0, 0));
    ASSERT_EQ(mapped.size(), content.size());

    // Cut from 65536 bytes to 10 behind the mapping's back. With a plain mapping on a POSIX
    // system, reading pages past the new end would raise SIGBUS.
    std::filesystem::resize_file(device.host(u"\\data.bin"), 10);
    // Every byte the mapping promised can still be read, and it is the content seen when mapped.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), mapped.size()), content);
    // Deleting the file must not affect the mapping either, and the last byte is the one furthest
    // beyond the cut.
    std::filesystem::remove(device.host(u"\\data.bin"));
    EXPECT_EQ(mapped.data()[mapped.size() - 1], 'm');
    mapped.close();

    // Mapped again now, the file has its new size.
    device.write(u"\\data.bin", "short");
    // The same object is opened again after close(), and must give the 5 bytes of "short" rather
    // than the size it had before.
    ASSERT_TRUE(mapped.open(u"\\data.bin", false, false, 0, 0));
    EXPECT_EQ(mapped.size(), 5u);
}
