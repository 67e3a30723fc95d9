// The feature and destination pages under test: the real wizard (its own page dialogs) over the
// real page logics of those two pages on an emulated device, fake logics for the others; a device
// whose storages and their sizes the test sets; and waiting for what a page's worker posts.
#pragma once

#include <map>
#include <utility>

#include "kxcore/FixedDeviceHal.h"
#include "kxinstaller/pages/PageTestSupport.h"
#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"

namespace pagetest {

// A device of this type listing exactly these storages, each with its total and free bytes (a
// storage without sizes does not answer).
class StorageHal : public FixedDeviceHal {
public:
    explicit StorageHal(DeviceCode code) : FixedDeviceHal(code) { }
    int getStorageRoots(std::vector<CString>& roots) override
    {
        roots = roots_;
        return static_cast<int>(roots.size());
    }
    bool getStoreInformation(const CString& path, std::uint64_t& total, std::uint64_t& free) override
    {
        const auto found = sizes_.find(path);
        if (found == sizes_.end())
            return false;
        total = found->second.first;
        free = found->second.second;
        return true;
    }
    void addStorage(const CString& root, std::uint64_t total, std::uint64_t free, bool answers = true)
    {
        roots_.push_back(root);
        if (answers)
            sizes_[root] = {total, free};
    }

private:
    std::vector<CString> roots_;
    std::map<CString, std::pair<std::uint64_t, std::uint64_t>> sizes_;
};

// The wizard of the installer with its own page dialogs, and what the test reads of its page.
class PagesWizard : public CInstallerWizard {
public:
    using CInstallerWizard::CInstallerWizard;
    template <class Page>
    Page* page() const
    {
        return dynamic_cast<Page*>(getPageDialog());
    }
};

// Runs the messages waiting for the window (not the test script's timer, which would run the
// script's next step in here).
inline void pumpMessages(HWND window)
{
    MSG message {};
    for (int i = 0; i < 10000 && PeekMessageW(&message, window, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The wizard fixture whose destination and feature pages have their real logics over `storages`.
class FeaturePagesFixture : public wizardtest::WizardFixture {
protected:
    explicit FeaturePagesFixture(int width = 480, int height = 640) : WizardFixture(width, height) { }
    void SetUp() override
    {
        WizardFixture::SetUp();
        PageDeviceDestinationLogic::resetChosenStorage();
        setPageLogicMaker(PAGE_DEVICE_DESTINATION, [this](InstallerController& controller, int) {
            return std::make_unique<PageDeviceDestinationLogic>(controller, storages);
        });
        setPageLogicMaker(PAGE_FEATURE_SELECTION, [](InstallerController& controller, int) {
            return std::make_unique<PageFeatureSelectionLogic>(controller);
        });
    }
    void TearDown() override
    {
        WizardFixture::TearDown();
        PageDeviceDestinationLogic::resetChosenStorage();
    }
    // A feature under `parent` (the root when null), with a package in the payload unless
    // `packaged` is false.
    std::shared_ptr<Feature> addFeature(const std::shared_ptr<Feature>& parent, const CString& name,
                                        int preselection = FEATURE_PRESELECTED, bool packaged = true)
    {
        auto feature = Feature::create(name);
        feature->setPreselection(preselection);
        feature->setDisplayMode(FEATURE_EXPANDED);
        EXPECT_TRUE((parent ? parent : controller_->getFeatureRoot())->addSubFeature(feature));
        if (packaged)
            controller_->getItemMap().addItem(*feature, ITEM_ARCHIVE_ENTRY, feature->getEntryPath(), 1);
        return feature;
    }

    std::shared_ptr<StorageHal> storages = std::make_shared<StorageHal>(DeviceCode::InvalidDevice);
};

}  // namespace pagetest
