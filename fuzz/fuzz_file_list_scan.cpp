// The open-file dialog's folder scan over a folder whose names, attributes and filter pattern come
// from the input: it ends, lists no hidden, system, "." or ".." entry, keeps folders and files in
// their passes, and lists a name only as found or as a locked job file without its ".Locked".
// The input is the pattern, then records of one attribute byte and a name, UTF-8, each piece closed
// by a zero byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzDeviceRoot.h"
#include "source_vk/vkUiUtils/openfile/FileEntry.h"
#include "source_vk/vkUiUtils/openfile/FolderScan.h"
#include "zellibs/zelutils/text/TextEncoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFuzzDeviceRootWithLog("kx-fuzz-file-list");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (size_t start = 0; start < input.size();) {
        const size_t end = input.find('\0', start);
        if (end == std::string::npos)
            break;
        pieces.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    if (pieces.empty() || pieces.size() > 200)
        return 0;
    const CString pattern = utf8ToCString(pieces[0]);
    std::vector<WIN32_FIND_DATAW> folder;
    std::set<CString> found;
    for (size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty())
            continue;
        WIN32_FIND_DATAW record {};
        const std::uint8_t bits = static_cast<std::uint8_t>(pieces[i][0]);
        record.dwFileAttributes = (bits & 0x17) | ((bits & 0x80) ? FILE_ATTRIBUTE_NORMAL : 0);
        const CString name = utf8ToCString(pieces[i].substr(1));
        const int units = std::min(name.GetLength(), static_cast<int>(MAX_PATH) - 1);
        for (int u = 0; u < units; ++u)
            record.cFileName[u] = name[u];
        found.insert(lowerCaseName(fixedBufferText(record.cFileName)));
        folder.push_back(record);
    }
    const FolderLister lister = [&](const CString& searchPath, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
        check(searchPath.Left(5) == CString(u"\\dir\\"));
        for (const auto& record : folder)
            each(record);
    };
    std::set<CString> listed;
    for (const bool folderPass : {true, false}) {
        scanFolderPass({u"\\dir\\", pattern}, folderPass, lister, listed, [&](const WIN32_FIND_DATAW& entry, const CString& path) {
            const CString name = fixedBufferText(entry.cFileName);
            check(!name.IsEmpty() && name != CString(u".") && name != CString(u".."));
            check((entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0);
            check(((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folderPass);
            check(path == CString(u"\\dir\\") + name);
            check(found.count(lowerCaseName(name)) > 0 || found.count(lowerCaseName(name + u".Locked")) > 0);
            return true;
        });
    }
    return 0;
}
