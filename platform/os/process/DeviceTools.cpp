/*
 * Matches a device program path against the tool table by file name and folder, and finds the host
 * program that runs those tools. The table is constant, so the pointer handed back stays valid for
 * the whole run.
 */
#include "platform/os/process/DeviceTools.h"

#include <unistd.h>

#include <system_error>

#include "platform/base/CaseMapping.h"

namespace {

bool isToolSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

}  // namespace

namespace platform {

const DeviceTool* findDeviceTool(std::u16string_view program)
{
    size_t end = program.size();
    while (end > 0 && isToolSeparator(program[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !isToolSeparator(program[start - 1]))
        --start;
    const std::u16string_view name = program.substr(start, end - start);
    // The folder in front of the name, separators trimmed: nothing, or "Windows".
    size_t folderEnd = start;
    while (folderEnd > 0 && isToolSeparator(program[folderEnd - 1]))
        --folderEnd;
    size_t folderStart = 0;
    while (folderStart < folderEnd && isToolSeparator(program[folderStart]))
        ++folderStart;
    const std::u16string_view folder = program.substr(folderStart, folderEnd - folderStart);
    const bool inWindows = folder.empty() || equalNoCase(folder, u"Windows");
    const bool belowWindows = folder.size() > 8 && equalNoCase(folder.substr(0, 7), u"Windows") &&
                              isToolSeparator(folder[7]) && folder.find(u"..") == std::u16string_view::npos;
    for (const DeviceTool& tool : kDeviceTools) {
        if (equalNoCase(name, tool.name) && (inWindows || (tool.belowWindows && belowWindows)))
            return &tool;
    }
    return nullptr;
}

std::filesystem::path deviceToolProgram()
{
    // With the error code, a failed read does not throw; the search goes on with the built path.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / "kxdevicetool";
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    const std::filesystem::path built = KX_DEVICE_TOOL;
    if (access(built.c_str(), X_OK) == 0)
        return built;
    return {};
}

}  // namespace platform
