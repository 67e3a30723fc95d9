// The destination page of a device target: the storage to install on, the space available there
// as the logic's scan measures it, warnings about the chosen storage, and the choice to delete the
// existing user settings.
#pragma once

#include <atomic>
#include <cstdint>

#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/PageReportWindow.h"
#include "source/kx/instlogic/pages/StorageScanObserver.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"

class PageDeviceDestinationLogic;

DialogTemplateIds deviceDestinationPageTemplates();

// Posted by the scan's report: wParam whether the scan finished.
constexpr UINT kStorageScanReportMessage = 1935;

class CPageDeviceDestination : public CWizardPage, public StorageScanObserver {
public:
    static constexpr UINT kHeadingId = 1057;
    static constexpr UINT kLocationLabelId = 1060;
    static constexpr UINT kStorageListId = 1058;
    static constexpr UINT kRefreshId = 1059;
    static constexpr UINT kSpaceLabelId = 1064;
    static constexpr UINT kSpaceId = 1065;
    static constexpr UINT kWarningIconId = 1062;
    static constexpr UINT kWarningId = 1061;
    static constexpr UINT kWipeId = 1063;

    CPageDeviceDestination(PageDeviceDestinationLogic* logic, CInstallerWizard* wizard);
    ~CPageDeviceDestination() override;

    BOOL OnInitDialog() override;
    void refreshPage() override;
    void beforeDestroy() override;
    CString getPageTitle() override;
    bool isNextEnabled() override;
    bool onNext() override;

    // From the scan's thread: stores the bytes and posts the report.
    void scanReport(bool finished, std::uint64_t bytes) override;

    CZelComboBox& storageList() { return storageList_; }
    // Whether the page shows the space that the scan of the chosen storage found: false from the
    // scan's start until its final report has been written into the page.
    bool isSpaceShown() const { return spaceShown_; }

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void onRefresh();
    void onWipeClicked();
    void onStorageChanged();
    LRESULT onScanReport(WPARAM finished, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    PageDeviceDestinationLogic* logic() const;
    void fillStorages();
    void applySelection();
    void showWarning(const WCHAR* text);
    void stopReports();

    CZelComboBox storageList_;
    CZelButton refreshButton_;
    CZelBitmapStatic warningIcon_ {false};  // the page keeps the picture
    CZelCheckRadioButton wipeCheck_;
    bool spaceShown_ = false;
    std::atomic<std::uint64_t> reportedBytes_ {0};  // the scan's last figure, stored before its post
    PageReportWindow reportWindow_;                  // where the scan's reports are posted
};
