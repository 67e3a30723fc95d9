/*
 * Lets the user pick a storage of the device, places the installation folder on it and measures
 * the room there. refreshStorages fills the list that the index-based methods use, so it comes
 * before selectStorage. The chosen root lives in a mutex-guarded static and thus survives the page
 * object. startStorageScan copies its inputs for a worker thread, which stores the existing
 * installation's size in the controller and reports through the observer.
 */
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"

#include <algorithm>

#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/HalStorage.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/pages/StorageScanObserver.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "platform/ui/window/ThreadJoin.h"

namespace {

// The storage chosen last, kept across the page's visits; the scan thread reads it.
struct ChosenStorage {
    std::mutex lock;
    CString root;
};

ChosenStorage& chosenStorage()
{
    static ChosenStorage chosen;
    return chosen;
}

void setChosenStorage(const CString& root)
{
    ChosenStorage& chosen = chosenStorage();
    std::lock_guard<std::mutex> guard(chosen.lock);
    chosen.root = root;
}

// The detection result is ignored here; the code starts as None in case the call writes nothing.
DeviceCode deviceCodeOf(HalInterface& hal)
{
    DeviceCode code = DeviceCode::None;
    hal.getDeviceType(code, false);
    return code;
}

}  // namespace

PageDeviceDestinationLogic::PageDeviceDestinationLogic(InstallerController& controller,
                                                       std::shared_ptr<HalInterface> halOut)
    : PageDestinationLogicBase(controller), halOut_(std::move(halOut))
{
}

PageDeviceDestinationLogic::~PageDeviceDestinationLogic()
{
    // The scan's lambda uses this object, and destroying a std::thread that is still joinable
    // would end the program.
    stopStorageScan();
}

CString PageDeviceDestinationLogic::getChosenStorage()
{
    ChosenStorage& chosen = chosenStorage();
    // The returned copy is made before the guard lets go, so a later change of the root cannot
    // touch it.
    std::lock_guard<std::mutex> guard(chosen.lock);
    return chosen.root;
}

void PageDeviceDestinationLogic::resetChosenStorage()
{
    setChosenStorage(CString());
}

bool PageDeviceDestinationLogic::runUnattended()
{
    getController().setDestinationChoice(false);
    // The list has to be read first, since selectStorage checks the index against it. Choosing
    // index 0 then replaces any storage that refreshStorages proposed.
    refreshStorages();
    if (storageRoots_.empty()) {
        LogPrintf(u"The device offers no storage to install to");
        return false;
    }
    selectStorage(0);
    return true;
}

void PageDeviceDestinationLogic::setObserver(PageObserver* observer)
{
    ObservedPageLogic::setObserver(observer);
    // report holds the same lock while it calls the observer, so this waits for a report in
    // progress. For that reason scanReport must not call setObserver on this object: the mutex is
    // not recursive.
    std::lock_guard<std::mutex> guard(observerLock_);
    scanObserver_ = dynamic_cast<StorageScanObserver*>(observer);
}

void PageDeviceDestinationLogic::refreshStorages()
{
    halOut_->getStorageRoots(storageRoots_);
    // Names and roots stay parallel, one index serving both. Only the shown name of a bare "/" or
    // "\" is replaced; the root keeps its text for building paths.
    storageNames_ = storageRoots_;
    for (CString& name : storageNames_) {
        if (name == u"/" || name == u"\\")
            name = pickInternalStorageName(storageNames_);
    }
    // An earlier choice is kept even when the new list lacks it; getChosenStorageIndex then falls
    // back to 0. A proposal made below sets only the chosen root. The base folder stays as it is
    // until selectStorage runs.
    if (!getChosenStorage().IsEmpty())
        return;
    // Devices whose programs belong on a particular storage propose it whatever they report.
    switch (deviceCodeOf(*halOut_)) {
    case DeviceCode::Dv71:
        setChosenStorage(u"SystemCF");
        break;
    case DeviceCode::Mx71:
        setChosenStorage(u"/HardDisk");
        break;
    case DeviceCode::Dv41:
        setChosenStorage(u"/Extended Storage");
        break;
    default:
        if (!storageRoots_.empty())
            setChosenStorage(storageRoots_.front());
        break;
    }
}

CString PageDeviceDestinationLogic::getStorageName(int index) const
{
    if (index < 0 || index >= getStorageCount())
        return CString();
    return storageNames_[static_cast<size_t>(index)];
}

void PageDeviceDestinationLogic::selectStorage(int index)
{
    if (index < 0 || index >= getStorageCount()) {
        LogPrintf(u"Storage %d is not offered (%d storages)", index, getStorageCount());
        return;
    }
    // The base folder is the storage's program path joined with the project's mobile folder, or
    // with the program name when that folder is blank. The path context and the chosen root are
    // updated together, so that the scan measures the storage the folder is on.
    InstallerController& controller = getController();
    const CString& root = storageRoots_[static_cast<size_t>(index)];
    CString programPath;
    halOut_->getProgramPath(programPath, root);
    CString folder = controller.getInstallData()->getProperties().getInstallFolderMobile();
    if (CString(folder).Trim().IsEmpty())
        folder = controller.getProgramName();
    controller.getPathContext().setBaseFolder(joinPath(programPath, folder));
    setChosenStorage(root);
}

int PageDeviceDestinationLogic::getChosenStorageIndex() const
{
    // An empty list also gives 0, so callers must compare the index with the count before using
    // it.
    const auto found = std::find(storageRoots_.begin(), storageRoots_.end(), getChosenStorage());
    return found == storageRoots_.end() ? 0 : static_cast<int>(found - storageRoots_.begin());
}

bool PageDeviceDestinationLogic::hasStorageChoice() const
{
    // Unlike deviceCodeOf, this needs a connected device: without one there is no choice. A
    // connected device whose code is not listed below does offer one.
    DeviceCode code = DeviceCode::None;
    if (halOut_->getDeviceType(code, false) != DetectionResult::DeviceConnected)
        return false;
    switch (code) {
    case DeviceCode::Dv11:
    case DeviceCode::Dv61:
    case DeviceCode::Dv21:
    case DeviceCode::TsOnboard:
    case DeviceCode::TsVr500k:
    case DeviceCode::TsTsheron:
        return false;
    default:
        return true;
    }
}

bool PageDeviceDestinationLogic::isChosenStorageWritable() const
{
    // Writing is tried with a real file, which is removed again. If only the removal fails, the
    // storage still counts as writable and the leftover is logged.
    const int index = getChosenStorageIndex();
    if (index >= getStorageCount())
        return false;
    const CString path = joinPath(storageRoots_[static_cast<size_t>(index)], u"testInstaller");
    const HalFileHandle file = halOut_->openForWrite(path);
    if (file == HAL_NO_FILE) {
        LogPrintf(u"%s cannot be written", path.GetString());
        return false;
    }
    halOut_->closeFile(file);
    if (!halOut_->deleteFile(path))
        LogPrintf(u"Could not delete %s", path.GetString());
    return true;
}

bool PageDeviceDestinationLogic::isChosenStorageUsable() const
{
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // The chosen root is queried directly, without the list, so this also works for a proposed
    // storage that the device did not report.
    return halOut_->getStoreInformation(getChosenStorage(), total, free) && total != 0;
}

bool PageDeviceDestinationLogic::isExtendedStorageSelected() const
{
    return deviceCodeOf(*halOut_) == DeviceCode::Dv41 && getChosenStorage() == u"Extended Storage";
}

bool PageDeviceDestinationLogic::getWipeChoice() const
{
    return getController().getDestinationChoice();
}

void PageDeviceDestinationLogic::setWipeChoice(bool wipe)
{
    // A running scan keeps the choice it was started with; a new scan has to be started for the
    // change to count.
    getController().setDestinationChoice(wipe);
}

bool PageDeviceDestinationLogic::isWipeAllowed() const
{
    return getController().getInstallData()->getProperties().isWipeAllowed();
}

void PageDeviceDestinationLogic::startStorageScan()
{
    // The old scan must have ended before the flag is cleared, or it could miss its stop request.
    // Without the clearing, the new scan would start with a stop already requested.
    stopStorageScan();
    stopScan_ = false;
    // What the scan measures is taken here, on the main thread, which alone changes it.
    InstallerController& controller = getController();
    ScanTarget target;
    target.storage = getChosenStorage();
    target.measureExisting = controller.getDestinationChoice();
    target.folder = controller.getPathContext().getBaseFolder();
    target.exceptions = controller.getInstallData()->getProperties().getWipeExceptions();
    // The target is captured by value, so later changes on the page do not reach the running scan.
    scanThread_ = startWorkerThread([this, target] { runScan(target); }, "kx-storage-scan");
}

void PageDeviceDestinationLogic::stopStorageScan()
{
    if (!scanThread_.joinable())
        return;
    stopScan_ = true;
    platform::ui::joinServingSentMessages(scanThread_);
    scanThread_ = std::thread();
}

void PageDeviceDestinationLogic::runScan(const ScanTarget& target)
{
    scanState_ = kScanRunning;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    if (!halOut_->getStoreInformation(target.storage, total, free)) {
        LogPrintf(u"Storage %s does not answer", target.storage.GetString());
        report(true, 0);
        return;
    }
    std::uint64_t existing = 0;
    if (target.measureExisting) {
        // An unfinished report comes first because walking the folder can take long.
        report(false, 0);
        existing = halGetFolderSize(halOut_, target.folder, target.exceptions, &stopScan_);
    }
    // Stored before the final report, so that an observer reacting to it finds the new size in the
    // controller. Without a wipe this writes 0 and thereby clears the size from an earlier scan.
    // With 300 MB free and 120 MB existing, the report says 420 MB.
    getController().setExistingInstallSize(existing);
    scanState_ = kScanDone;
    report(true, free + existing);
}

void PageDeviceDestinationLogic::report(bool finished, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(observerLock_);
    if (scanObserver_)
        scanObserver_->scanReport(finished, bytes);
}
