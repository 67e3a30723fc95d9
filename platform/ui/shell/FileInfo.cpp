// File-type information: a type name and an icon per type, worked out from the name's extension
// (or the folder attribute) so that every file of a type gets the same answers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CaseMapping.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/shell/ShellUiApi.h"

namespace {

// An entry's place in the table is its type number: typeOf returns it, the name and colour are
// looked up by it, and callers get it as iIcon.
struct FileType {
    std::u16string_view extensions;  // ";"-separated, lower case, without dots
    std::u16string_view name;
    COLORREF color;
};

// Index 0 is the folder; the last index is every other file.
constexpr FileType kTypes[] = {
        {u"", u"Folder", RGB(0xE8, 0xC0, 0x48)},
        {u"exe", u"Application", RGB(0x30, 0x60, 0xC0)},
        {u"dll", u"Application Extension", RGB(0x70, 0x70, 0xA0)},
        {u"txt", u"Text Document", RGB(0xF0, 0xF0, 0xF0)},
        {u"htm;html", u"HTML Document", RGB(0x40, 0x90, 0xE0)},
        {u"xml", u"XML Document", RGB(0xF0, 0x90, 0x30)},
        {u"bmp", u"Bitmap Image", RGB(0x50, 0xB0, 0x50)},
        {u"jpg;jpeg", u"JPEG Image", RGB(0x30, 0x90, 0x70)},
        {u"png", u"PNG Image", RGB(0x60, 0xC0, 0xA0)},
        {u"wav", u"Wave Sound", RGB(0xB0, 0x50, 0xB0)},
        {u"cab", u"Cabinet File", RGB(0xA0, 0x70, 0x40)},
        {u"lnk", u"Shortcut", RGB(0x90, 0x90, 0x90)},
        {u"ini", u"Configuration Settings", RGB(0xC0, 0xC0, 0x70)},
        {u"", u"File", RGB(0xD8, 0xD8, 0xD8)},
};
constexpr int kFolderType = 0;
// 13 for the table's 14 entries. A new type has to go between the first and the last, and it
// shifts the numbers of those after it.
constexpr int kOtherType = static_cast<int>(std::size(kTypes)) - 1;

// Cuts after the last separator of either kind; a path that ends in one gives an empty name.
std::u16string_view fileName(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Takes what follows the last dot, in lower case to match the table: "a.tar.GZ" gives "gz".
// Without a dot, or with nothing after it, the result is empty.
std::u16string extensionOf(std::u16string_view name)
{
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos || dot + 1 == name.size())
        return {};
    std::u16string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), towlowerDevice);
    return extension;
}

// Compares whole entries: for "html" in "htm;html" the first entry differs, four characters are
// dropped and the rest matches. The last entry has no semicolon after it, hence the two limits to
// the list's size.
bool listsExtension(std::u16string_view list, std::u16string_view extension)
{
    while (!list.empty()) {
        const size_t end = std::min(list.find(u';'), list.size());
        if (list.substr(0, end) == extension)
            return true;
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

// The folder attribute wins over the extension, so a folder named "a.txt" is still a folder. The
// loop leaves out both ends of the table, whose extension lists are empty.
int typeOf(std::u16string_view name, bool folder)
{
    if (folder)
        return kFolderType;
    const std::u16string extension = extensionOf(name);
    for (int i = 1; i < kOtherType; ++i) {
        if (!extension.empty() && listsExtension(kTypes[i].extensions, extension))
            return i;
    }
    return kOtherType;
}

// An unlisted extension makes its own type name: "data.log" gives "LOG File", and a name without
// an extension gives "File".
std::u16string typeNameOf(std::u16string_view name, int type)
{
    if (type != kOtherType)
        return std::u16string(kTypes[type].name);
    std::u16string extension = extensionOf(name);
    if (extension.empty())
        return u"File";
    std::transform(extension.begin(), extension.end(), extension.begin(), towupperDevice);
    return extension + u" File";
}

// A page of the type's colour with a dark edge; a folder is a page with a tab. Pixels outside the
// shape are transparent.
HICON makeIcon(int type, int size)
{
    const COLORREF color = kTypes[type].color;
    // COLORREF has red in its low byte, while the pixels have it above green and blue, under a
    // full alpha: the folder's colour becomes 0xFFE8C048.
    const uint32_t fill =
            0xFF000000u | (uint32_t {GetRValue(color)} << 16) | (uint32_t {GetGValue(color)} << 8) | GetBValue(color);
    const uint32_t edge = 0xFF303030u;
    const int left = type == kFolderType ? 0 : size / 8, right = size - 1 - left;
    // At size 32 a folder fills columns 0 to 31, its body starting at row 8 and its tab on rows 4
    // to 7 up to column 16; a page fills columns 4 to 27 from row 0.
    const int top = type == kFolderType ? size / 4 : 0, tabRight = size / 2;
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = left; x <= right; ++x) {
            const bool tab = type == kFolderType && y >= top - size / 8 && y < top && x <= tabRight;
            if (y < top && !tab)
                continue;
            const bool border = x == left || x == right || y == size - 1 || y == (tab ? top - size / 8 : top);
            pixels[static_cast<size_t>(y) * size + x] = border ? edge : fill;
        }
    }
    HBITMAP picture = CreateBitmap(size, size, 1, 32, pixels.data());
    if (!picture)
        return nullptr;
    ICONINFO info {TRUE, static_cast<DWORD>(size / 2), static_cast<DWORD>(size / 2), nullptr, picture};
    HICON icon = CreateIconIndirect(&info);
    // Deleted whether or not the icon was made, so a failure leaves no bitmap behind.
    DeleteObject(picture);
    return icon;
}

void copyText(std::u16string_view text, WCHAR* out, size_t capacity)
{
    // Longer text is cut to leave room for the terminator. capacity must be at least 1, as 0 - 1
    // would wrap to a huge count.
    const size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, out);
    out[count] = u'\0';
}

}  // namespace

// With SHGFI_USEFILEATTRIBUTES the caller's attributes are used and the file need not exist;
// otherwise they are read from the file, and failing that the call returns 0. `info` may be null,
// and then only the return value answers.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags)
{
    if (!path || (info && infoSize < sizeof(SHFILEINFOW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
    }
    const std::u16string_view name = fileName(path);
    const int type = typeOf(name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    if (!info)
        return 1;
    *info = SHFILEINFOW {};
    // Set whatever the flags say.
    info->iIcon = type;
    if (flags & SHGFI_ATTRIBUTES)
        info->dwAttributes = attributes;
    if (flags & SHGFI_DISPLAYNAME)
        copyText(name, info->szDisplayName, std::size(info->szDisplayName));
    if (flags & SHGFI_TYPENAME)
        copyText(typeNameOf(name, type), info->szTypeName, std::size(info->szTypeName));
    if (flags & SHGFI_ICON) {
        const int large = GetSystemMetrics(SM_CXICON);
        // Small icons are 16 pixels; large ones follow the system metric, or 32 when that is not
        // positive. Each call makes a new icon that nothing here keeps, so the caller has to
        // destroy it.
        info->hIcon = makeIcon(type, (flags & SHGFI_SMALLICON) ? 16 : (large > 0 ? large : 32));
        if (!info->hIcon)
            return 0;
    }
    return 1;
}
