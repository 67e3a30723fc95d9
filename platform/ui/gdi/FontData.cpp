// Font tables through FreeType, from the file that fontconfig finds for the selected font.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/base/Utf8.h"
#include "platform/ui/gdi/FontDataApi.h"
#include "platform/ui/internal/FontFace.h"
#include "platform/ui/internal/GdiState.h"

namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

// The logical font of the DC (the system font when none is selected) and the family its face
// was made from.
bool selectedFont(HDC dc, LOGFONTW& logFont, std::u16string& family)
{
    using namespace platform::ui;
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return false;
    auto font = gdiObjectAs<FontObject>(context->state.font, GdiObject::Kind::Font);
    if (!font)
        font = gdiObjectAs<FontObject>(GetStockObject(SYSTEM_FONT), GdiObject::Kind::Font);
    if (!font)
        return false;
    if (!font->face)
        font->face = fontFaceFor(font->logFont);
    logFont = font->logFont;
    family = font->face->family();
    return true;
}

// The file that fontconfig matches for the family, weight and slant, as drawing does.
bool matchFontFile(const std::u16string& family, const LOGFONTW& logFont, FontFile& file)
{
    const std::string name = platform::utf16ToUtf8Lossy(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        FcWeightFromOpenType(logFont.lfWeight > 0 ? static_cast<int>(logFont.lfWeight) : 400));
    FcPatternAddInteger(pattern, FC_SLANT, logFont.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &file.index) != FcResultMatch)
            file.index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

// The table's bytes from `offset` (or only its size, with a null buffer) through FreeType.
DWORD loadTable(const FontFile& file, DWORD table, DWORD offset, LPVOID buffer, DWORD size)
{
    static std::mutex mutex;  // one FreeType library, not safe for threads by itself
    static FT_Library library = nullptr;
    std::lock_guard lock(mutex);
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return GDI_ERROR;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0)
        return GDI_ERROR;
    // The device's tag reads the four letters in memory order; FreeType's is big-endian.
    const FT_ULong tag = ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
    FT_ULong length = 0;
    DWORD result = GDI_ERROR;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0) {
        if (!buffer || size == 0)
            result = static_cast<DWORD>(length);
        else if (offset < length) {
            FT_ULong count = std::min<FT_ULong>(size, length - offset);
            if (FT_Load_Sfnt_Table(face, tag, offset, static_cast<FT_Byte*>(buffer), &count) == 0)
                result = static_cast<DWORD>(count);
        }
    }
    FT_Done_Face(face);
    return result;
}

}  // namespace

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size)
{
    LOGFONTW logFont {};
    std::u16string family;
    if (!selectedFont(dc, logFont, family)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    FontFile file;
    const DWORD result = family == kTestFontFace || !matchFontFile(family, logFont, file)
                                 ? GDI_ERROR
                                 : loadTable(file, table, offset, buffer, size);
    if (result == GDI_ERROR)
        SetLastError(ERROR_INVALID_DATA);
    return result;
}
