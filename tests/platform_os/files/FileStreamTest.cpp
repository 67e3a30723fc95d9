/*
 * Checks _wfopen, which turns a device path into a C stream. One test reads the same bytes through
 * several spellings and links, the other goes through paths and modes that must give no stream but
 * an error code. Streams are held in an owning pointer that closes them, and content is compared
 * with explicit lengths because it contains a zero byte.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed open never reaches fclose.
struct StreamCloser {
    void operator()(FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<FILE, StreamCloser>;

std::string readAll(FILE* stream)
{
    std::string text;
    char buffer[256];
    // Appends by the count read, not up to a terminator, so zero bytes survive. A count of 0 ends
    // the loop, at the end of the file or on a read error alike.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, got);
    return text;
}

}  // namespace

// A stream reads what the device path names, through links that stay in the root.
TEST(FileStream, ReadsDeviceFilesThroughLinksInsideTheRoot)
{
    TempDeviceRoot device;
    // The length counts five letters, the zero byte and 0xff; without it the string would end at
    // the zero byte.
    device.write("Pictures/a.jpg", std::string("bytes\0\xff", 7));
    std::filesystem::create_symlink("Pictures/a.jpg", device.host("link.jpg"));
    // This link holds an absolute host path, while the one above is relative to its own folder.
    // Both lead to places inside the root.
    std::filesystem::create_directory_symlink(device.host("Pictures"), device.host("pics"));
    for (const char16_t* path : {u"\\Pictures\\a.jpg", u"\\PICTURES\\A.JPG", u"/Pictures/a.jpg", u"\\link.jpg",
                                 u"\\pics\\a.jpg"}) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        Stream stream(_wfopen(path, u"rb"));
        ASSERT_TRUE(stream);
        EXPECT_EQ(readAll(stream.get()), std::string("bytes\0\xff", 7));
    }
    Stream text(_wfopen(u"\\Pictures\\a.jpg", u"r"));
    EXPECT_TRUE(text);
}

// Nothing outside the root is opened, whether the path or a link leads there; folders, missing
// files and modes that would write are refused with the file's error.
TEST(FileStream, RefusalsAndTheirErrors)
{
    TempDeviceRoot device;
    // A sibling of the root, named after it. It lies outside the device's folder, so the test
    // removes it itself at the end.
    const std::filesystem::path outside = device.root().parent_path() / (device.root().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.jpg") << "secret";
    device.write("in/a.jpg", "a");
    std::filesystem::create_symlink(outside / "secret.jpg", device.host("in/out.jpg"));
    // The link lies in "in", so the first ".." leads to the root and the second to its parent,
    // where the outside folder stands.
    std::filesystem::create_symlink("../../" + outside.filename().string() + "/secret.jpg", device.host("in/up.jpg"));
    std::filesystem::create_directory_symlink(outside, device.host("outdir"));
    struct Case {
        const char16_t* path;
        const char16_t* mode;
        // Tells a missing file in an existing folder from a missing folder on the way:
        // "missing.jpg" and "nodir" expect different codes.
        DWORD error;
    } cases[] = {
            {u"\\in\\out.jpg", u"rb", ERROR_ACCESS_DENIED},   // absolute link out of the root
            {u"\\in\\up.jpg", u"rb", ERROR_ACCESS_DENIED},    // relative link climbing out
            {u"\\outdir\\secret.jpg", u"rb", ERROR_ACCESS_DENIED},
            {u"\\..\\secret.jpg", u"rb", ERROR_ACCESS_DENIED},
            {u"\\in", u"rb", ERROR_ACCESS_DENIED},
            {u"\\in\\missing.jpg", u"rb", ERROR_FILE_NOT_FOUND},
            {u"\\nodir\\a.jpg", u"rb", ERROR_PATH_NOT_FOUND},
            {u"\\in\\a.jpg", u"wb", ERROR_INVALID_PARAMETER},
            {u"\\in\\a.jpg", u"r+", ERROR_INVALID_PARAMETER},
            {u"\\in\\a.jpg", u"ab", ERROR_INVALID_PARAMETER},
            {u"", u"rb", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        // Neighbouring rows share error codes, so one left from the row before must not count.
        SetLastError(0);
        Stream stream(_wfopen(c.path, c.mode));
        EXPECT_FALSE(stream);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_NE(errno, 0);
    }
    // The "wb" row would have emptied the file had the mode been checked only after opening it.
    EXPECT_EQ(device.read("in/a.jpg"), "a");
    std::filesystem::remove_all(outside);
}
