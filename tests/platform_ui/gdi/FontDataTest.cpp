// Font data of the selected font, checked against the file fontconfig's own tool names for the
// same face.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/gdi/FontDataApi.h"
#include "platform_ui/UiTestSupport.h"

namespace {

// The table tag as GetFontData takes it, with the first letter in the lowest byte: 0x63 is 'c'.
constexpr DWORD kCmap = 0x70616D63;

// Runs a command through the shell and returns what it writes to standard output. When the pipe
// cannot be opened the result is empty, so callers assert that it is not before they use it as a
// path.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// Holds a device context for each test and the font selected into it. device_ is the first member,
// so the device exists before SetUp asks for a context and outlives the clean-up in TearDown.
class FontData : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override
    {
        // Without a call of select() there is no font to take out; otherwise the previous one goes
        // back before the deletion.
        if (font_) {
            SelectObject(dc_, previous_);
            DeleteObject(font_);
        }
        DeleteDC(dc_);
    }
    // Meant for one call a test: a second would overwrite font_ and previous_, and TearDown could
    // then free only the later font.
    void select(const char16_t* face)
    {
        LOGFONTW logFont {};
        // At most 31 characters are copied, and the zeroed structure supplies the terminator.
        std::u16string(face).copy(logFont.lfFaceName, LF_FACESIZE - 1);
        font_ = CreateFontIndirectW(&logFont);
        ASSERT_NE(font_, nullptr);
        previous_ = SelectObject(dc_, font_);
    }
    std::vector<BYTE> read(DWORD table, DWORD offset, DWORD size)
    {
        std::vector<BYTE> bytes(size);
        const DWORD got = GetFontData(dc_, table, offset, bytes.data(), size);
        // GDI_ERROR is returned in the same DWORD as a byte count, so it is turned into an empty
        // result before it can be used as a size. A shorter read cuts the vector to what was
        // delivered.
        bytes.resize(got == GDI_ERROR ? 0 : got);
        return bytes;
    }

    uitest::UiDevice device_;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

TEST_F(FontData, WholeFileIsTheOneFontconfigMatchesForTheMappedFace)
{
    select(u"Tahoma");
    // The format has no line break, so the output can be used as a path just as it comes.
    const std::string path = commandOutput("fc-match -f '%{file}' 'DejaVu Sans'");
    ASSERT_FALSE(path.empty()) << "fc-match answers";
    const std::string file = TempDeviceRoot::readHost(path);
    // Table 0 stands for the whole font file, and a null buffer asks for its size only.
    const DWORD size = GetFontData(dc_, 0, 0, nullptr, 0);
    ASSERT_EQ(size, file.size());
    const std::vector<BYTE> bytes = read(0, 0, size);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == file) << "the bytes of " << path;
}

TEST_F(FontData, AFaceTheDeviceLacksIsTheDefaultFaceThatStandsIn)
{
    device_.profile("[Fonts]\nTahoma=DejaVu Sans Mono\n");
    select(u"Wingdings");
    const std::string path = commandOutput("fc-match -f '%{file}' 'DejaVu Sans Mono'");
    ASSERT_FALSE(path.empty()) << "fc-match answers";
    const std::string file = TempDeviceRoot::readHost(path);
    const DWORD size = GetFontData(dc_, 0, 0, nullptr, 0);
    ASSERT_EQ(size, file.size()) << "not the host's own choice for the name";
    const std::vector<BYTE> bytes = read(0, 0, size);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == file) << "the bytes of " << path;
}

TEST_F(FontData, TablesAreReadFromAnOffsetAndCutAtTheirEnd)
{
    select(u"Tahoma");
    const DWORD size = GetFontData(dc_, kCmap, 0, nullptr, 0);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, 12u);
    EXPECT_EQ(GetFontData(dc_, kCmap, 0, nullptr, 100), size) << "no buffer: the size";
    const std::vector<BYTE> whole = read(kCmap, 0, size);
    ASSERT_EQ(whole.size(), size);
    // Font files store numbers with the high byte first.
    EXPECT_EQ(whole[0] * 256 + whole[1], 0) << "cmap version";
    const std::vector<BYTE> part = read(kCmap, 4, 8);
    EXPECT_EQ(part, std::vector<BYTE>(whole.begin() + 4, whole.begin() + 12));
    // Two bytes are left from offset size - 2, so a request for 100 returns 2.
    EXPECT_EQ(read(kCmap, size - 2, 100).size(), 2u) << "a read past the end is cut";
}

TEST_F(FontData, FailuresLeaveTheirCause)
{
    select(u"Tahoma");
    BYTE buffer[16];
    // The last case starts exactly at the table's size, where no byte is left: that is an error,
    // unlike a read that begins inside the table and runs past its end.
    struct Case {
        const char* label;
        HDC dc;
        DWORD table;
        DWORD offset;
        DWORD error;
    } cases[] = {
            {"unknown device context", reinterpret_cast<HDC>(0x1234), kCmap, 0, ERROR_INVALID_HANDLE},
            {"no such table", dc_, 0x7A7A7A7A, 0, ERROR_INVALID_DATA},
            {"offset at the end", dc_, kCmap, GetFontData(dc_, kCmap, 0, nullptr, 0), ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetLastError(0);
        EXPECT_EQ(GetFontData(c.dc, c.table, c.offset, buffer, sizeof(buffer)), GDI_ERROR);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FontData, TheFixedTestFontHasNoFile)
{
    select(kTestFontFace);
    SetLastError(0);
    // The face can be selected, but it has no font tables to hand out, so even asking for the size
    // fails.
    EXPECT_EQ(GetFontData(dc_, kCmap, 0, nullptr, 0), GDI_ERROR);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}
