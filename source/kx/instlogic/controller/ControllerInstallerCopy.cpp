// The controller's handling of the installer copy: rating folders, choosing one, and starting the
// copy once it is there.
#include <vector>

#include "platform/os/process/HandleApi.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/update/InstallerCopy.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Bytes that must be free beyond the size of the copy itself.
constexpr std::uint64_t kInstallerCopyMargin = 16384;

}  // namespace

// The tests run from the worst finding to the best, and the first that applies decides. For a size
// of 1,000,000, less than 1,016,384 free is too small, less than 2,500,000 is tight, and from
// there on the folder is suitable, provided it can be written to.
int InstallerController::rateStorage(const CString& folder, std::uint64_t size) const
{
    std::uint64_t total = 0, free = 0;
    if (!halIn_->getStoreInformation(folder, total, free))
        return STORAGE_UNKNOWN;
    if (free < size + kInstallerCopyMargin)
        return STORAGE_TOO_SMALL;
    if (!isFolderWritable(halIn_, folder))
        return STORAGE_NOT_WRITABLE;
    if (static_cast<double>(free) < static_cast<double>(size) * 2.5)
        return STORAGE_TIGHT;
    return STORAGE_SUITABLE;
}

// Returns true as soon as a suitable folder turns up. On false, folder and rating still hold the
// best candidate found, so the caller can decide whether to use it.
bool InstallerController::chooseInstallerLocation(std::uint64_t size, CString& folder, int& rating) const
{
    int best = STORAGE_UNKNOWN;
    rating = STORAGE_UNKNOWN;
    folder.Empty();
    const auto tryFolder = [&](const CString& candidate, bool forced) {
        const int rated = rateStorage(candidate, size);
        // Equal ratings favour the later candidate. A forced candidate is taken whatever its
        // rating, so that the search has a folder to start from.
        if (forced || rated >= best) {
            folder = candidate;
            rating = rated;
            best = rated;
        }
        return rated == STORAGE_SUITABLE;
    };

    DeviceCode code = DeviceCode::None;
    halOut_->getDeviceType(code, false);
    CString first;
    if (code == DeviceCode::Dv71)
        first = u"SystemCF";
    else if (code == DeviceCode::Mx71)
        first = u"/HardDisk";
    if (!first.IsEmpty() && tryFolder(first, true))
        return true;
    // The root is forced only when no device-specific folder was tried; after one, it must rate at
    // least as well to replace it.
    if (tryFolder(u"/", first.IsEmpty()))
        return true;
    std::vector<CString> roots;
    halOut_->getStorageRoots(roots);
    for (const auto& root : roots) {
        if (tryFolder(root, false))
            return true;
    }
    return rating == STORAGE_SUITABLE;
}

void InstallerController::getInstallerUpdateDownload(CString& url, std::uint32_t& size, CString& path) const
{
    url = selfUpdateUrl_;
    size = selfUpdateSize_;
    path = selfUpdatePath_;
}

bool InstallerController::launchInstallerCopy()
{
    PROCESS_INFORMATION info {};
    if (!halIn_->createProcess(selfUpdatePath_, u"dont_check_unique_instance", 0, info)) {
        LogPrintf(u"The installer copy %s could not be started (error %u)", selfUpdatePath_.GetString(),
                  halIn_->getLastError());
        copyLaunchFailed_ = true;
        return false;
    }
    // The copy runs on by itself; closing the handles only gives up this process's hold on it, and
    // it is not waited for.
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return true;
}
