// The destination page of a device target: offers the device's storages, sets the installation
// folder on the chosen one, and measures on a worker thread the space available there (with the
// existing installation when it is to be wiped). The storage chosen last is kept for the run, so
// that coming back to the page shows it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/pages/PageDestinationLogicBase.h"

class HalInterface;
class StorageScanObserver;

class PageDeviceDestinationLogic : public PageDestinationLogicBase {
public:
    // Scan states.
    static constexpr int kScanNone = 0;
    static constexpr int kScanRunning = 1;
    static constexpr int kScanDone = 2;

    PageDeviceDestinationLogic(InstallerController& controller, std::shared_ptr<HalInterface> halOut);
    // Stops and joins a running scan.
    ~PageDeviceDestinationLogic() override;

    bool canGoNext() override { return true; }
    bool canGoBack() override { return true; }
    // The first storage, no wipe; false when the device offers no storage.
    bool runUnattended() override;

    // A StorageScanObserver also receives the scan's reports. Once this returns, the scan no
    // longer reports to an observer set before.
    void setObserver(PageObserver* observer) override;

    // Reads the device's storages again; proposes a default storage when none was chosen yet.
    void refreshStorages();
    int getStorageCount() const { return static_cast<int>(storageRoots_.size()); }
    // Empty text for an index outside the list.
    CString getStorageName(int index) const;
    // The installation folder goes onto that storage; an index outside the list is ignored.
    void selectStorage(int index);
    // The first storage that is the chosen one (exact text), else 0.
    int getChosenStorageIndex() const;
    // Some devices always install to their first storage and show no storage warnings.
    bool hasStorageChoice() const;
    // A test file can be written and removed at the chosen storage.
    bool isChosenStorageWritable() const;
    // The chosen storage answers and has a size.
    bool isChosenStorageUsable() const;
    bool isExtendedStorageSelected() const;
    bool getWipeChoice() const;
    void setWipeChoice(bool wipe);
    bool isWipeAllowed() const;

    // Starts measuring the chosen storage, after stopping a scan that runs.
    void startStorageScan();
    void stopStorageScan();
    int getScanState() const { return scanState_; }

    // The storage chosen last in this run; empty until one is chosen.
    static CString getChosenStorage();
    // Forgets it (a new run).
    static void resetChosenStorage();

private:
    // What one scan measures: the storage, and the installation folder without the files the
    // wipe keeps, when the existing installation is to be wiped.
    struct ScanTarget {
        CString storage;
        bool measureExisting = false;
        CString folder;
        std::vector<CString> exceptions;
    };
    void runScan(const ScanTarget& target);
    void report(bool finished, std::uint64_t bytes);

    std::shared_ptr<HalInterface> halOut_;
    std::mutex observerLock_;
    StorageScanObserver* scanObserver_ = nullptr;
    std::vector<CString> storageRoots_;
    std::vector<CString> storageNames_;
    std::atomic<bool> stopScan_ {false};
    std::atomic<int> scanState_ {kScanNone};
    std::thread scanThread_;
};
