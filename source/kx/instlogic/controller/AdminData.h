// The choices of one wizard run kept as "PreviousSettings.xml" (or the file named by make_config
// and use_config), so that another run can replay them without asking: language, destination,
// online use, features, the persistent installer variables, the full-backup choice and where the
// wizard stands. The variables are the table this class derives from.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/variables/VariableTable.h"

// Start-up failures for a file that could not be loaded.
constexpr int ADMIN_DATA_NOT_READABLE = 205;  // missing, unreadable or empty
constexpr int ADMIN_DATA_INCOMPATIBLE = 206;  // read, but not administrative data of this installer

// The revision written into RebootInfo and the only one read back.
constexpr int ADMIN_DATA_REVISION = 40;

class AdminData : public VariableTable {
public:
    // Files are read and written through `hal` (the input side).
    explicit AdminData(std::shared_ptr<HalInterface> hal);
    ~AdminData() override;
    AdminData(const AdminData&) = default;
    AdminData& operator=(const AdminData&) = default;

    std::uint16_t getLanguage() const { return language_; }
    void setLanguage(std::uint16_t language) { language_ = language; }
    PlatformId getTargetPlatform() const { return targetPlatform_; }
    void setTargetPlatform(PlatformId platform) { targetPlatform_ = platform; }
    bool isTethered() const { return tethered_; }
    void setTethered(bool tethered) { tethered_ = tethered; }
    const CString& getTargetFolder() const { return targetFolder_; }
    void setTargetFolder(const CString& folder) { targetFolder_ = folder; }
    bool getWipeOldInstallation() const { return wipeOldInstallation_; }
    void setWipeOldInstallation(bool wipe) { wipeOldInstallation_ = wipe; }
    bool isForAnyone() const { return forAnyone_; }
    void setForAnyone(bool forAnyone) { forAnyone_ = forAnyone; }
    bool getUseOnlineFeature() const { return useOnlineFeature_; }
    void setUseOnlineFeature(bool use) { useOnlineFeature_ = use; }
    // Never written: a file read back always leaves it false.
    bool isOffline() const { return offline_; }
    void setOffline(bool offline) { offline_ = offline; }
    bool getRevertToPreviousRevision() const { return revertToPreviousRevision_; }
    void setRevertToPreviousRevision(bool revert) { revertToPreviousRevision_ = revert; }
    void setRebootInfo(int wizardMode, int startingPage);
    void getRebootInfo(int& wizardMode, int& startingPage) const;
    void setFullBackup(bool restore, const CString& path);
    void getFullBackup(bool& restore, CString& path) const;

    // Feature paths in the project's feature tree, in the order added.
    void addFeature(const CString& path) { features_.push_back(path); }
    int getFeatureCount() const { return static_cast<int>(features_.size()); }
    // The index must be below getFeatureCount().
    const CString& getFeature(int index) const { return features_.at(static_cast<size_t>(index)); }

    // The file as UTF-8 XML with a byte-order mark, into `bytes` (replacing what it held).
    void writeXml(std::vector<BYTE>& bytes) const;
    // Writes the file whole or not at all: an existing file keeps its old content when the write
    // fails. The written file is then made accessible to every user. False when it was not written.
    bool save(const CString& path) const;
    // Reads a file into this object. False for an empty buffer, a document the XML reader refuses,
    // and a document whose content breaks the file's rules (see AdminDataXmlHandler); what was read
    // before the failure stays.
    bool parse(const std::vector<BYTE>& bytes);
    // Reads and parses the file. `invalid` is false when the file is missing, empty or unreadable,
    // true when it was read but is not valid administrative data.
    bool load(const CString& path, bool& invalid);

private:
    friend class AdminDataXmlHandler;

    std::shared_ptr<HalInterface> hal_;
    std::vector<CString> features_;
    std::uint16_t language_ = 1033;
    bool wipeOldInstallation_ = false;
    bool forAnyone_ = false;
    bool tethered_ = false;
    CString targetFolder_;
    bool useOnlineFeature_ = true;
    bool offline_ = false;
    bool revertToPreviousRevision_ = false;
    bool fullBackupRestore_ = false;
    CString fullBackupPath_;
    int wizardMode_ = 1;
    int startingPage_ = 2;
    PlatformId targetPlatform_ = PLATFORM_UNKNOWN;
};

// The start-up failure for a load that failed with this invalid flag.
int adminDataFailureCode(bool invalid);

// "PreviousSettings.xml" in the controller's deployment folder.
CString getPreviousSettingsPath(const CString& deploymentFolder);
