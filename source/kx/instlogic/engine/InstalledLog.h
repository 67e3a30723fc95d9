// What an installation put on the target, kept in "InstalledLog.xml" in the installation folder:
// the program and the installer that installed it, its language, owner and folder, the accepted
// licence, every installed feature with its files and components, the registry values written,
// the registrations still pending and the installer variables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/variables/VariableTable.h"

class ByteStream;
class Feature;
class RegistryRoot;
class RegistryValue;

// A document nested deeper than this, or larger than the byte bound, is refused.
constexpr size_t INSTALLED_LOG_MAX_DEPTH = 1000;
constexpr size_t INSTALLED_LOG_MAX_BYTES = 64u * 1024 * 1024;

class InstalledLog : public VariableTable {
public:
    InstalledLog();
    ~InstalledLog() override;
    InstalledLog(const InstalledLog&) = delete;
    InstalledLog& operator=(const InstalledLog&) = delete;

    // Every field back to a new log's value; the installer variables stay.
    void clear();
    // Installer 5.1, oldest automatic installer 3.0.
    void setDefaultVersions();

    // The document with its byte-order mark, replacing what the buffer held.
    void writeXml(std::vector<BYTE>& bytes) const;
    void writeXml(ByteStream& stream) const;
    // False for an empty, oversized, malformed or too deeply nested document, and for an element
    // that cannot be placed; the log then holds what was read before the failure.
    bool parse(const std::vector<BYTE>& bytes);

    // A recorded feature of the same name is replaced; the new one goes to the end.
    void addFeature(const std::shared_ptr<Feature>& feature);
    void removeFeature(const std::shared_ptr<Feature>& feature);
    int getFeatureCount() const { return static_cast<int>(features_.size()); }
    const std::shared_ptr<Feature>& getFeature(int index) const { return features_.at(static_cast<size_t>(index)); }
    std::shared_ptr<Feature> findFeature(const CString& name) const;

    int getPendingPathCount() const { return static_cast<int>(pendingPaths_.size()); }
    const CString& getPendingPath(int index) const { return pendingPaths_.at(static_cast<size_t>(index)); }
    void addPendingPath(const CString& path) { pendingPaths_.push_back(path); }
    // An index past the end is reported and removes nothing.
    void removePendingPath(int index);

    // A copy of the value goes to the key of the same path in the log's registry, when that key is
    // there. False only for a root other than the classes root, current user or local machine.
    bool addRegistryValue(HalRegKey root, const RegistryValue& value);

    const std::shared_ptr<RegistryRoot>& getRegistry() const { return registry_; }
    const std::shared_ptr<Feature>& getEula() const { return eula_; }
    void setEula(std::shared_ptr<Feature> eula) { eula_ = std::move(eula); }
    void setLanguage(std::uint16_t localeId, const CString& name)
    {
        localeId_ = localeId;
        languageName_ = name;
    }
    std::uint16_t getLanguageId() const { return localeId_; }
    const CString& getLanguageName() const { return languageName_; }

    const VersionNumber& getInstallerVersion() const { return installerVersion_; }
    void setInstallerVersion(const VersionNumber& version) { installerVersion_ = version; }
    const VersionNumber& getMinAutoVersion() const { return minAutoVersion_; }
    void setMinAutoVersion(const VersionNumber& version) { minAutoVersion_ = version; }
    std::int32_t getCapabilities() const { return capabilities_; }
    const CString& getProgramName() const { return programName_; }
    void setProgramName(const CString& name) { programName_ = name; }
    const VersionNumber& getProgramVersion() const { return programVersion_; }
    void setProgramVersion(const VersionNumber& version) { programVersion_ = version; }
    const VersionNumber& getRevisionNumber() const { return revisionNumber_; }
    void setRevisionNumber(const VersionNumber& revision) { revisionNumber_ = revision; }
    bool isDailyBuild() const { return dailyBuild_; }
    void setDailyBuild(bool value) { dailyBuild_ = value; }
    bool isInstalledForAllUsers() const { return forAllUsers_; }
    void setInstalledForAllUsers(bool value) { forAllUsers_ = value; }
    const CString& getOwner() const { return owner_; }
    void setOwner(const CString& owner) { owner_ = owner; }
    const CString& getTargetDir() const { return targetDir_; }
    void setTargetDir(const CString& folder) { targetDir_ = folder; }

private:
    friend class InstalledLogReader;

    VersionNumber installerVersion_;
    VersionNumber minAutoVersion_;
    std::int32_t capabilities_ = 1;
    CString programName_;
    VersionNumber programVersion_;
    bool dailyBuild_ = false;
    VersionNumber revisionNumber_;
    CString owner_;
    bool forAllUsers_ = false;
    CString targetDir_;
    std::uint16_t localeId_ = 0;
    CString languageName_;
    std::shared_ptr<Feature> eula_;
    std::vector<std::shared_ptr<Feature>> features_;
    std::map<CString, std::shared_ptr<Feature>> featuresByName_;
    std::shared_ptr<RegistryRoot> registry_;
    std::vector<CString> pendingPaths_;
};

// Writes the log to the file whole or not at all: a failure leaves the old file as it was.
bool writeInstalledLogFile(const InstalledLog& log, const CString& path);
