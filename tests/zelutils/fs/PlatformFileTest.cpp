// Opening files from one flag word, reading, seeking, status and times, and path splitting.
#include <string>

#include <gtest/gtest.h>

#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/MappedFile.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zelutils/fs/TestDevice.h"

// Checks the handle-based file calls, the time conversions, path splitting and joining, and
// read-only file mapping. A flag word goes into openPlatformFile, which yields a handle, a created
// flag and an error class; the handle then passes through reading, seeking, status and time calls
// until it is closed. Tests that touch files each use a fresh TestDevice, and the content checks
// close the handle before reading the file back. The splitting and joining tests are plain string
// tables, tied together by one that joins what was split.
TEST(OpenPlatformFile, FlagWordsGiveHandlesCreatedFlagsAndErrorClasses)
{
    struct Case {
        const char* what;
        // Holds the access bits and the disposition in one word. With no disposition the open
        // fails as PF_ERROR_OTHER; with both PF_OPEN_EXISTING and PF_CREATE_NEW, the latter
        // decides.
        unsigned flags;
        bool exists;
        bool opens;
        // Creating always reports true even over an existing file, whereas truncating one reports
        // false although both empty it.
        bool created;
        int errorClass;
    } cases[] = {
            {"create always over a file", PF_CREATE_ALWAYS | PF_WRITE, true, true, true, PF_ERROR_NONE},
            {"create always, new", PF_CREATE_ALWAYS | PF_WRITE, false, true, true, PF_ERROR_NONE},
            {"open existing, missing", PF_OPEN_EXISTING | PF_READ, false, false, false, PF_ERROR_NOT_FOUND},
            {"open existing", PF_OPEN_EXISTING | PF_READ, true, true, false, PF_ERROR_NONE},
            {"create new over a file", PF_CREATE_NEW | PF_WRITE, true, false, false, PF_ERROR_EXISTS},
            {"create new", PF_CREATE_NEW | PF_WRITE, false, true, true, PF_ERROR_NONE},
            {"open always, missing", PF_OPEN_ALWAYS | PF_WRITE, false, true, true, PF_ERROR_NONE},
            {"open always, existing", PF_OPEN_ALWAYS | PF_WRITE, true, true, false, PF_ERROR_NONE},
            {"truncate", PF_TRUNCATE_EXISTING | PF_WRITE, true, true, false, PF_ERROR_NONE},
            {"no disposition", PF_READ | PF_WRITE, true, false, false, PF_ERROR_OTHER},
            {"two dispositions: the later wins", PF_OPEN_EXISTING | PF_CREATE_NEW | PF_WRITE, true, false, false,
             PF_ERROR_EXISTS},
    };
    for (const Case& c : cases) {
        // A new device for each row, so a file made by one row cannot change the starting state of
        // the next.
        TestDevice device;
        if (c.exists)
            device.write(u"\\f.txt", "old content");
        // Starts as the opposite of the expected answer, and the error class as an unlikely 99, so
        // a call that leaves either output unwritten fails the row.
        bool created = !c.created;
        int errorClass = 99;
        HANDLE file = openPlatformFile(u"\\f.txt", c.flags, &created, &errorClass);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.what;
        EXPECT_EQ(created, c.created) << c.what;
        EXPECT_EQ(errorClass, c.errorClass) << c.what;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(closePlatformFile(file));
            // Only these two dispositions may empty an existing file; the other successful opens
            // must keep the old content.
            const bool emptied = c.flags & (PF_CREATE_ALWAYS | PF_TRUNCATE_EXISTING);
            if (c.exists) {
                EXPECT_EQ(device.read(u"\\f.txt"), emptied ? "" : "old content") << c.what;
            }
        }
    }
}

TEST(OpenPlatformFile, PlatformErrorsMapToTheirClasses)
{
    TestDevice device;
    device.write(u"\\f.txt", "x");
    device.makeFolder(u"\\folder");
    int errorClass = 0;
    EXPECT_EQ(openPlatformFile(u"\\nofolder\\f.txt", PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorClass, PF_ERROR_OTHER) << "a missing folder is not 'not found'";
    // Opening a folder without PF_FOLDER is denied; the status test below opens one with that
    // flag.
    EXPECT_EQ(openPlatformFile(u"\\folder", PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorClass, PF_ERROR_ACCESS_DENIED);

    // The first handle denies reading to others, so the second open must fail for as long as this
    // one stays open.
    HANDLE exclusive = openPlatformFile(u"\\f.txt", PF_OPEN_EXISTING | PF_READ | PF_DENY_READ, nullptr, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(openPlatformFile(u"\\f.txt", PF_OPEN_EXISTING | PF_READ, nullptr, &errorClass), INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorClass, PF_ERROR_SHARING);
    closePlatformFile(exclusive);
}

TEST(OpenPlatformFile, TruncateWithoutWriteAccessIsReportedAndStillTried)
{
    TestDevice device;
    device.write(u"\\f.txt", "content");
    // The test accepts either outcome of the open and relies only on the logged message, so the
    // handle is closed just in case there is one.
    HANDLE file = openPlatformFile(u"\\f.txt", PF_TRUNCATE_EXISTING | PF_READ, nullptr, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        closePlatformFile(file);
    // Flushed before the log file is read, so that the message is there to be found.
    LogFlush();
    EXPECT_NE(device.read(getLogFilePath().GetString()).find("DBGCHK truncating a file needs write access"),
              std::string::npos);
}

TEST(PlatformFileIo, ReadWriteSeekAndTheirFailures)
{
    TestDevice device;
    HANDLE file = openPlatformFile(u"\\data.bin", PF_CREATE_ALWAYS | PF_READ | PF_WRITE, nullptr, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(writeFile(file, "0123456789", 10), 10);
    EXPECT_EQ(seekFile(file, PF_SEEK_END, 0), 10);
    EXPECT_EQ(seekFile(file, PF_SEEK_SET, 4), 4);
    // Relative to position 4, so the result is the new absolute position 6 and not the distance
    // moved.
    EXPECT_EQ(seekFile(file, PF_SEEK_CUR, 2), 6);
    char buffer[16] = {};
    // Asks for 16 bytes with only 4 left after position 6. A short count is a normal result, and
    // callers must use it instead of the buffer size.
    EXPECT_EQ(readFile(file, buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(readFile(file, buffer, sizeof buffer), 0) << "end of file is not an error";
    EXPECT_EQ(seekFile(file, PF_SEEK_SET, -1), -1) << "a failed seek is not position 0";
    // An unknown origin is refused with -1, like a negative target position.
    EXPECT_EQ(seekFile(file, 7, 0), -1);
    // 21474836480 does not fit into 32 bits, and its lower half is zero, so losing the upper half
    // would give 0. Seeking past the end is allowed.
    EXPECT_EQ(seekFile(file, PF_SEEK_SET, int64_t(5) << 32), int64_t(5) << 32);
    EXPECT_TRUE(flushPlatformFile(file));
    EXPECT_TRUE(closePlatformFile(file));

    // Each call has its own failure value for an invalid handle: -1 where a count or position is
    // returned, false elsewhere. Zero would look like the end of the file or its start.
    EXPECT_EQ(readFile(INVALID_HANDLE_VALUE, buffer, 1), -1);
    EXPECT_EQ(writeFile(INVALID_HANDLE_VALUE, buffer, 1), -1);
    EXPECT_EQ(seekFile(INVALID_HANDLE_VALUE, PF_SEEK_SET, 0), -1);
    EXPECT_FALSE(flushPlatformFile(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(closePlatformFile(INVALID_HANDLE_VALUE));
    HANDLE readOnly = openPlatformFile(u"\\data.bin", PF_OPEN_EXISTING | PF_READ, nullptr, nullptr);
    EXPECT_EQ(writeFile(readOnly, "x", 1), -1);
    closePlatformFile(readOnly);
}

TEST(PlatformFileStatus, SizeFolderFlagAndTimesInSecondsSince1970)
{
    TestDevice device;
    device.write(u"\\f.txt", std::string(1234, 'x'));
    device.makeFolder(u"\\dir");
    // PF_WRITE_ATTRIBUTES is what allows the times to be set below, without asking for write
    // access to the content.
    HANDLE file = openPlatformFile(u"\\f.txt", PF_OPEN_EXISTING | PF_READ | PF_WRITE_ATTRIBUTES, nullptr, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FileStatus status;
    // Set to a non-zero value first, to prove that the call clears the field and does not leave it
    // as it was.
    status.reserved = 5;
    ASSERT_TRUE(getFileStatus(file, &status));
    EXPECT_EQ(status.size, 1234);
    EXPECT_EQ(status.isFolder, 0);
    EXPECT_EQ(status.reserved, 0);
    EXPECT_TRUE(writeFileTimes(file, 1000000000, 1200000000));
    ASSERT_TRUE(getFileStatus(file, &status));
    EXPECT_EQ(status.lastAccessTime, 1000000000);
    EXPECT_EQ(status.lastWriteTime, 1200000000);
    EXPECT_FALSE(getFileStatus(file, nullptr));
    closePlatformFile(file);
    EXPECT_FALSE(getFileStatus(INVALID_HANDLE_VALUE, &status));
    EXPECT_FALSE(writeFileTimes(INVALID_HANDLE_VALUE, 0, 0));

    // PF_FOLDER is needed to get a handle on a folder. The status variable still holds 0 in
    // isFolder from the file, so the 1 below must be newly written.
    HANDLE folder = openPlatformFile(u"\\dir", PF_OPEN_EXISTING | PF_READ | PF_FOLDER, nullptr, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(getFileStatus(folder, &status));
    EXPECT_EQ(status.isFolder, 1);
    closePlatformFile(folder);

    EXPECT_EQ(fileSizeByPath(u"\\f.txt"), 1234);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(fileSizeByPath(u"\\missing.txt"), -1);
    EXPECT_EQ(fileSizeByPath(u""), -1);
}

TEST(FileTimes, ConvertBetweenDeviceTimeAndSecondsSince1970)
{
    struct Case {
        // Counted in units of 100 nanoseconds since 1601, so one second is 10000000 units, and the
        // first row's value is the start of 1970. Adding 12345678 units makes 1.2345678 seconds,
        // which is cut to 1.
        int64_t fileTime;
        int64_t seconds;
    } cases[] = {
            {116444736000000000LL, 0},
            {116444736000000000LL + 10000000LL, 1},
            {116444736000000000LL + 12345678, 1},  // whole seconds, cut
            {116444736000000000LL - 10000000LL, -1},
            {0, -11644473600LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileTimeToUnixTime(c.fileTime), c.seconds) << c.fileTime;
    EXPECT_EQ(unixTimeToFileTime(1), 116444736000000000LL + 10000000LL);
    // Times before 1970 are negative seconds, and the conversion holds right down to device time
    // 0.
    EXPECT_EQ(unixTimeToFileTime(-11644473600LL), 0);
}

TEST(PathSplitting, SplitsIntoDriveFolderNameAndExtension)
{
    struct Case {
        const char16_t* path;
        const char16_t* drive;
        const char16_t* folder;
        const char16_t* name;
        // Includes the dot and starts at the last one, so file.tar.gz splits into file.tar and
        // .gz. Unlike getExtension, a name such as .profile is all extension here, with an empty
        // name.
        const char16_t* extension;
    } cases[] = {
            {u"C:\\dir.x\\file", u"C:", u"/dir.x/", u"file", u""},
            {u"\\Program Files\\app\\setup.exe", u"", u"/Program Files/app/", u"setup", u".exe"},
            {u"file.tar.gz", u"", u"", u"file.tar", u".gz"},
            {u"name", u"", u"", u"name", u""},
            {u"\\a/b\\", u"", u"/a/b/", u"", u""},
            {u"\\x\\.profile", u"", u"/x/", u"", u".profile"},
            {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        CString drive, folder, name, extension;
        splitPath(c.path, &drive, &folder, &name, &extension);
        EXPECT_EQ(drive, CString(c.drive));
        EXPECT_EQ(folder, CString(c.folder));
        EXPECT_EQ(name, CString(c.name));
        EXPECT_EQ(extension, CString(c.extension));
    }
    splitPath(u"\\a\\b.c", nullptr, nullptr, nullptr, nullptr);  // every output may be left out
}

TEST(PathSplitting, MakePathJoinsWithSingleBackslashes)
{
    struct Case {
        const char16_t* drive;
        const char16_t* folder;
        const char16_t* name;
        // May come with or without its dot: txt and .txt both end up as .txt. A null or empty
        // extension adds no dot.
        const char16_t* extension;
        const char16_t* expected;
    } cases[] = {
            {nullptr, u"a/", u"/b", nullptr, u"a\\b"},
            {nullptr, u"/a/", u"b", nullptr, u"\\a\\b"},
            {u"C:", u"/dir/", u"file", u"txt", u"C:\\dir\\file.txt"},
            {nullptr, u"/dir/", u"file", u".txt", u"\\dir\\file.txt"},
            {nullptr, nullptr, u"file", u"", u"file"},
            {nullptr, u"\\\\\\x\\\\", u"y", nullptr, u"\\x\\y"},
            {nullptr, nullptr, nullptr, nullptr, u""},
    };
    for (const Case& c : cases) {
        // Starts with text in it, so appending to the output instead of replacing it would fail
        // every row, including the one where all parts are null.
        CString out = u"old";
        makePath(out, c.drive, c.folder, c.name, c.extension);
        EXPECT_EQ(out, CString(c.expected));
    }
}

TEST(PathSplitting, MakePathUndoesSplitPath)
{
    for (const char16_t* path : {u"\\a\\b", u"\\Program Files\\Setup\\setup.exe", u"C:\\dir.x\\file", u"\\x\\.profile",
                                 u"file.txt", u"\\a\\b\\c.tar.gz"}) {
        CString drive, folder, name, extension, joined;
        splitPath(path, &drive, &folder, &name, &extension);
        // The split folder has forward slashes; joining turns them back, so the round trip
        // restores paths written with backslashes. For c.tar.gz the parts are /a/b/, c.tar and
        // .gz.
        makePath(joined, drive, folder, name, extension);
        EXPECT_EQ(joined, CString(path));
    }
}

TEST(PathSplitting, ReplaceFileNameKeepsDriveAndFolder)
{
    CString out;
    // The old extension goes together with the old name; the new name brings its own.
    replaceFileName(u"\\Program Files\\Setup\\setup.exe", u"data.xml", out);
    EXPECT_EQ(out, CString(u"\\Program Files\\Setup\\data.xml"));
    // The same output is reused, so the folder left by the first call must not show up in this
    // result.
    replaceFileName(u"", u"data.xml", out);
    EXPECT_EQ(out, CString(u"data.xml"));
    replaceFileName(u"setup.exe", u"data.xml", out);
    EXPECT_EQ(out, CString(u"data.xml"));
}

TEST(MappedFileTest, MapsAWholeFileForReadingAndReleasesOnFailure)
{
    TestDevice device;
    device.write(u"\\data.bin", "mapped bytes");
    device.write(u"\\empty.bin", "");
    MappedFile mapped;
    // Zero in the last two arguments maps the whole file, here 12 bytes.
    ASSERT_TRUE(mapped.open(u"\\data.bin", false, false, 0, 0));
    EXPECT_TRUE(mapped.isValid());
    EXPECT_FALSE(mapped.wasCreated());
    ASSERT_EQ(mapped.size(), 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), mapped.size()), "mapped bytes");
    mapped.close();
    EXPECT_FALSE(mapped.isValid());
    EXPECT_EQ(mapped.data(), nullptr);
    // Closing twice must do no harm, so callers can close without tracking the state.
    mapped.close();

    EXPECT_FALSE(mapped.open(u"\\missing.bin", false, false, 0, 0));
    EXPECT_FALSE(mapped.isValid());
    // An empty file has no bytes to map, so opening it fails even though the file exists.
    EXPECT_FALSE(mapped.open(u"\\empty.bin", false, false, 0, 0));
    EXPECT_FALSE(mapped.isValid());
    // Nothing stays open after a failure: the file can be deleted at once.
    EXPECT_TRUE(DeleteFileW(u"\\empty.bin"));

    // The same object can be opened again after failed attempts. The fourth argument limits the
    // view to 6 of the 12 bytes, and size() follows the view, not the file.
    ASSERT_TRUE(mapped.open(u"\\data.bin", false, false, 6, 0));
    EXPECT_EQ(mapped.size(), 6u) << "only what the view holds";
}
