// The update bulletin as read from the live-update location: the product's versions, the empty
// installers and installer languages the installer can fetch for itself, the newest installer's
// version and the bulletin's status.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/model/entries/PayloadEntry.h"

// What the bulletin lets the installer offer.
constexpr std::int32_t BULLETIN_STATUS_NORMAL = 0;
constexpr std::int32_t BULLETIN_STATUS_ONLY_PLATFORM_INDEPENDENT = 1;
constexpr std::int32_t BULLETIN_STATUS_REJECTED = 2;

class UpdateBulletin {
public:
    UpdateBulletin() = default;

    std::int32_t getStatus() const { return status_; }
    void setStatus(std::int32_t status) { status_ = status; }

    int getVersionCount() const { return static_cast<int>(versions_.size()); }
    bool hasSeveralVersions() const { return versions_.size() >= 2; }
    const std::shared_ptr<BulletinVersion>& getVersion(int index) const
    {
        return versions_.at(static_cast<size_t>(index));
    }
    // Null when the bulletin lists no version.
    std::shared_ptr<BulletinVersion> getFirstVersion() const;
    void addVersion(std::shared_ptr<BulletinVersion> version);
    // The first version after the first one that has a full installer for this installer and
    // target (BulletinVersion::findInstaller); null when none has or there are fewer than two.
    std::shared_ptr<BulletinVersion> findVersionWithInstaller(std::int32_t installerPlatform,
                                                              std::int32_t installerType,
                                                              PlatformId targetPlatform) const;

    int getEmptyInstallerCount() const { return static_cast<int>(emptyInstallers_.size()); }
    void addEmptyInstaller(std::shared_ptr<BulletinEmptyInstaller> installer);
    // The first empty installer for that platform; null when there is none.
    std::shared_ptr<BulletinEmptyInstaller> findEmptyInstaller(PlatformId platform) const;

    int getInstallerLanguageCount() const { return static_cast<int>(installerLanguages_.size()); }
    // Null for an index outside the list.
    std::shared_ptr<BulletinInstallerLanguage> getInstallerLanguage(int index) const;
    void addInstallerLanguage(std::shared_ptr<BulletinInstallerLanguage> language);
    // The location of the first installer language of that locale; empty when there is none.
    CString getInstallerLanguageUrl(std::uint32_t localeId) const;

    const VersionNumber& getInstallerVersion() const { return installerVersion_; }
    void setInstallerVersion(const VersionNumber& version) { installerVersion_ = version; }
    // Dotted, "1.2.0"; empty when the bulletin names no installer version.
    CString getInstallerVersionText() const;

private:
    std::int32_t status_ = BULLETIN_STATUS_NORMAL;
    std::vector<std::shared_ptr<BulletinVersion>> versions_;
    std::vector<std::shared_ptr<BulletinEmptyInstaller>> emptyInstallers_;
    std::vector<std::shared_ptr<BulletinInstallerLanguage>> installerLanguages_;
    VersionNumber installerVersion_;
};

// Whether an entry of the bulletin may be offered under its status: always when normal, only an
// entry for every platform (mask -1) when only platform-independent entries are allowed, never
// when the bulletin is rejected or its status unknown.
bool isOfferedUnderStatus(std::int32_t status, const PayloadEntry& entry);
