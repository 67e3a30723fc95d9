/*
 * Translates host errno values into device error codes through a single switch that keeps no
 * state.
 */
#include "platform/os/internal/PosixError.h"

#include <cerrno>

#include "platform/base/WinError.h"

namespace platform {

DWORD errorFromErrno(int error, DWORD fallback)
{
    switch (error) {
    case 0:
        // Zero gives success whatever `fallback` is, so a failure whose errno was already cleared
        // would be reported as success.
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ELOOP:
        // Treated as a refusal, not a missing file: ResolvedPath::openTarget fails with ELOOP when
        // a link was put there after the walk.
        return ERROR_ACCESS_DENIED;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return fallback;
    }
}

}  // namespace platform
