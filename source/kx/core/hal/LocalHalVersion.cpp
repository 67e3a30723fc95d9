// LocalHal: version information of files.
#include <cstring>
#include <vector>

#include "platform/os/system/VersionApi.h"
#include "source/kx/core/hal/LocalHal.h"

// The product version of the file's fixed version record, whatever its file version says.
bool LocalHal::getFileVersion(const CString& path, DWORD& major, DWORD& minor, DWORD& build, DWORD& revision)
{
    // Cleared first, so every early return leaves zeros instead of the caller's old numbers.
    major = minor = build = revision = 0;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return false;
    std::vector<std::uint8_t> data(size);
    if (GetFileVersionInfoW(path, handle, size, data.data()) != TRUE)
        return false;
    void* fixed = nullptr;
    UINT length = 0;
    // The backslash asks for the fixed record at the root of the version data. Its length is
    // checked because the copy below reads a whole structure.
    if (VerQueryValueW(data.data(), u"\\", &fixed, &length) != TRUE || length < sizeof(VS_FIXEDFILEINFO))
        return false;
    VS_FIXEDFILEINFO info {};
    std::memcpy(&info, fixed, sizeof info);
    // Each 32-bit half carries two 16-bit numbers: 0x00050002 gives major 5 and minor 2.
    major = info.dwProductVersionMS >> 16;
    minor = info.dwProductVersionMS & 0xFFFF;
    build = info.dwProductVersionLS >> 16;
    revision = info.dwProductVersionLS & 0xFFFF;
    return true;
}
