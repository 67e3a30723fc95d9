/*
 * Removes an installation by following its ".unload" record. The arguments are joined into the
 * installation's name, the record of that name is read whole and decoded, and the files it lists
 * are deleted, then the registry key, then the record. Failing to read the record stops the run
 * before any change. After that, a listed file or key that cannot be deleted does not stop the
 * work; only the deletion of the record still decides the exit code.
 */
#include "platform/tools/devicetool/CabRemover.h"

#include <cstdio>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/registry/Registry.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/tools/devicetool/ToolText.h"

namespace devicetool {
namespace {

constexpr int kWindowsFolder = 36;
// 16 MiB (16777216 bytes); a larger record is treated as unreadable instead of being loaded.
constexpr DWORD kMaxUnloadBytes = 16u << 20;

std::u16string windowsFolder()
{
    WCHAR path[MAX_PATH] = {};
    // The fallback covers both a failed call and an empty answer, so the result is never empty and
    // the caller may look at its last character.
    if (!SHGetSpecialFolderPath(nullptr, path, kWindowsFolder, FALSE) || !path[0])
        return u"\\Windows";
    return path;
}

// The ".unload" file's text; false when it cannot be read whole.
bool readUnloadText(const std::u16string& path, std::u16string& text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // An oversized file or a failed size query becomes length 0, as an empty file does, so the one
    // test for emptiness below refuses them all.
    std::string bytes(high != 0 || size == INVALID_FILE_SIZE || size > kMaxUnloadBytes ? 0 : size, '\0');
    DWORD got = 0;
    const bool ok = !bytes.empty() && ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
    CloseHandle(file);
    if (!ok)
        return false;
    // The bytes are UTF-16 with the low byte first: 30 00 becomes "0". An odd last byte is
    // dropped.
    text.assign(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return true;
}

}  // namespace

std::vector<std::u16string> unloadFileList(std::u16string_view text)
{
    std::vector<std::u16string> files;
    size_t pos = 0;
    for (;;) {
        // Each search runs only if the one before it succeeded, since npos + 3 would wrap around
        // to 2 and search from the start again. For "0\n \Windows\n a.dll\n" the three positions
        // are 0, 11 and 18, which gives the folder "\Windows" and the name "a.dll".
        const size_t entry = text.find(u"0\n ", pos);
        const size_t folderEnd = entry == text.npos ? text.npos : text.find(u"\n ", entry + 3);
        const size_t nameEnd = folderEnd == text.npos ? text.npos : text.find(u'\n', folderEnd + 2);
        // An empty name ends the list just as a missing line does.
        if (nameEnd == text.npos || nameEnd == folderEnd + 2)
            return files;
        const std::u16string_view folder = text.substr(entry + 3, folderEnd - entry - 3);
        const std::u16string_view name = text.substr(folderEnd + 2, nameEnd - folderEnd - 2);
        if (!folder.empty() && (folder.front() == u'\\' || folder.front() == u'/')) {
            std::u16string path(folder);
            if (path.back() != u'\\' && path.back() != u'/')
                path += u'\\';
            files.push_back(path + std::u16string(name));
        }
        // Also reached for an entry passed over because of its folder, so the entries after it are
        // still found.
        pos = nameEnd + 1;
    }
}

int runCabRemover(const std::vector<std::u16string>& args)
{
    std::u16string name;
    // Puts back the blanks at which the command line was split: {"Foo", "Bar", "App"} becomes "Foo
    // Bar App".
    for (const std::u16string& arg : args)
        name += (name.empty() ? u"" : u" ") + arg;
    std::u16string unload = windowsFolder();
    if (unload.back() != u'\\')
        unload += u'\\';
    unload += name + u".unload";
    std::u16string text;
    // The name is tested first, so that a bare ".unload" is never opened.
    if (name.empty() || !readUnloadText(unload, text)) {
        std::fprintf(stderr, "unload: no installation \"%s\" (error %u)\n", toUtf8(name).c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    for (const std::u16string& file : unloadFileList(text))
        DeleteFileW(file.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Apps\\" + name).c_str());
    if (!DeleteFileW(unload.c_str())) {
        std::fprintf(stderr, "unload: cannot delete %s (error %u)\n", toUtf8(unload).c_str(),
                     static_cast<unsigned>(GetLastError()));
        return 1;
    }
    return 0;
}

}  // namespace devicetool
