// Read-only file mappings. The content is copied into memory when the mapping is made: a view
// never touches the file again, so it stays readable when the file shrinks or goes away.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/FileObject.h"
#include "platform/os/internal/PosixError.h"

namespace {

using Content = std::vector<unsigned char>;

class MappingObject : public platform::KernelObject {
public:
    std::shared_ptr<const Content> content;
};

// Open views by their address; a view holds its content alive after the mapping is closed.
struct Views {
    std::mutex mutex;
    std::multimap<const void*, std::shared_ptr<const Content>> byAddress;
};

// Never destroyed: views may be unmapped by destructors of other static objects at exit.
Views& views()
{
    static Views& v = *new Views;
    return v;
}

bool readWhole(int fd, Content& content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(platform::errorFromErrno(errno, ERROR_READ_FAULT));
            return false;
        }
        if (n == 0)
            break;  // the file shrank meanwhile: the rest stays zero
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name)
{
    if (name || file == INVALID_HANDLE_VALUE || (protect & 0xFF) != PAGE_READONLY) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::shared_ptr<platform::FileObject> object = platform::lookupHandle<platform::FileObject>(file);
    if (!object)
        return nullptr;
    if (object->isDirectory() || !object->canRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st { };
    if (::fstat(object->fd(), &st) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_READ_FAULT));
        return nullptr;
    }
    const auto fileSize = static_cast<ULONGLONG>(st.st_size);
    const ULONGLONG wanted = (static_cast<ULONGLONG>(maximumSizeHigh) << 32) | maximumSizeLow;
    const ULONGLONG size = wanted ? wanted : fileSize;
    if (size == 0 || size > fileSize || size > SIZE_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mapping = std::make_shared<MappingObject>();
    try {
        auto content = std::make_shared<Content>(static_cast<size_t>(size));
        if (!readWhole(object->fd(), *content))
            return nullptr;
        mapping->content = std::move(content);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return platform::insertHandle(std::move(mapping));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    std::shared_ptr<MappingObject> object = platform::lookupHandle<MappingObject>(mapping);
    if (!object)
        return nullptr;
    if (desiredAccess & (FILE_MAP_WRITE | FILE_MAP_COPY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const ULONGLONG offset = (static_cast<ULONGLONG>(offsetHigh) << 32) | offsetLow;
    const ULONGLONG size = object->content->size();
    if (offset >= size || bytes > size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const unsigned char* address = object->content->data() + offset;
    Views& v = views();
    std::lock_guard lock(v.mutex);
    v.byAddress.emplace(address, object->content);
    // Callers receive the device's untyped pointer; the view is read-only by contract.
    return const_cast<unsigned char*>(address);
}

BOOL UnmapViewOfFile(LPCVOID baseAddress)
{
    std::shared_ptr<const Content> released;
    {
        Views& v = views();
        std::lock_guard lock(v.mutex);
        const auto it = v.byAddress.find(baseAddress);
        if (it == v.byAddress.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        released = std::move(it->second);
        v.byAddress.erase(it);
    }
    return TRUE;
}
