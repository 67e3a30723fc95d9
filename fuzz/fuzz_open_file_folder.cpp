// The open-file dialog's folder changes: an arbitrary typed path from a few current folders of a
// fixed device root, which holds folders, a link to a folder inside it and links out of it. A
// change gives nothing or a device folder ending in "\" that is an existing folder inside the root.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "FuzzDeviceRoot.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "source_vk/vkUiUtils/openfile/FileDialogPaths.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

bool insideRoot(const fs::path& host)
{
    std::error_code ec;
    const fs::path relative = fs::canonical(host, ec).lexically_relative(g_root);
    return !ec && !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRootWithLog("kx-fuzz-folder");
    fs::create_directories(g_root / "Docs" / "Jobs");
    fs::create_directories(g_root / "Data");
    std::ofstream(g_root / "Docs" / "a.txt") << "x";
    fs::create_directory_symlink("/", g_root / "out");
    fs::create_directory_symlink("../..", g_root / "Docs" / "up");
    fs::create_directory_symlink("../Data", g_root / "Docs" / "data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const CString currents[] = {u"\\", u"\\Docs\\", u"\\Docs\\Jobs\\", u"/"};
    const CString& current = currents[data[0] % 4];
    std::u16string path((size - 1) / 2, u'\0');
    std::memcpy(path.data(), data + 1, path.size() * 2);

    const std::optional<CString> folder = resolveDeviceFolder(current, CString(path));
    if (!folder)
        return 0;
    const CString& text = *folder;
    if (text.IsEmpty() || text[0] != u'\\' || text[text.GetLength() - 1] != u'\\' ||
        text.GetLength() > kLongestDevicePath)
        std::abort();
    if (text.GetLength() > 1) {
        const DWORD attributes = GetFileAttributesW(text.Left(text.GetLength() - 1));
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            std::abort();
    }
    fs::path host;
    if (!platform::mapDevicePath(text, host) || !insideRoot(host))
        std::abort();
    return 0;
}
