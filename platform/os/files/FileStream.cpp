// _wfopen: a C stream on a device file, opened through the path walk.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/internal/UniqueFd.h"

namespace {

FILE* refused(DWORD error, int posixError)
{
    SetLastError(error);
    errno = posixError;
    return nullptr;
}

}  // namespace

// The file is opened by its name in the folder the walk ended in, without following a link put
// there after the walk; such a link makes the path be walked again, so that it is judged as any
// other link is.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode)
{
    if (!path || !*path || !mode)
        return refused(ERROR_INVALID_PARAMETER, EINVAL);
    const std::u16string_view m(mode);
    if (m != u"r" && m != u"rb")
        return refused(ERROR_INVALID_PARAMETER, EINVAL);
    for (int attempt = 0; attempt < 3; ++attempt) {
        platform::ResolvedPath resolved;
        if (!resolved.resolve(path))
            return refused(GetLastError(), EACCES);
        if (!resolved.target().exists())
            return refused(resolved.missingError(), ENOENT);
        if (resolved.target().isDirectory())
            return refused(ERROR_ACCESS_DENIED, EISDIR);
        struct stat opened { };
        platform::UniqueFd fd(resolved.openTarget(O_RDONLY, 0, &opened));
        if (!fd.valid()) {
            if (errno == ELOOP)
                continue;
            const int error = errno;
            return refused(platform::errorFromErrno(error, ERROR_ACCESS_DENIED), error);
        }
        if (!S_ISREG(opened.st_mode))
            return refused(ERROR_ACCESS_DENIED, EACCES);
        FILE* stream = ::fdopen(fd.get(), "rb");
        if (!stream) {
            const int error = errno;
            return refused(platform::errorFromErrno(error, ERROR_NOT_ENOUGH_MEMORY), error);
        }
        fd.release();
        return stream;
    }
    return refused(ERROR_ACCESS_DENIED, EACCES);
}
