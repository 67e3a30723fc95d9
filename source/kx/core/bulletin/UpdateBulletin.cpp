/*
 * Holds the versions, empty installers and installer languages of a bulletin in the order they
 * were added, and answers lookups by linear search. The first match wins, so duplicates stay in
 * the lists but are not returned by the searches. Failed lookups give null or an empty text.
 */
#include "source/kx/core/bulletin/UpdateBulletin.h"

std::shared_ptr<BulletinVersion> UpdateBulletin::getFirstVersion() const
{
    return versions_.empty() ? nullptr : versions_.front();
}

void UpdateBulletin::addVersion(std::shared_ptr<BulletinVersion> version)
{
    versions_.push_back(std::move(version));
}

// Any entry that findInstaller accepts is enough; `index` and `exact` are discarded. With versions
// A, B and C where only B and C have a fitting installer, B is returned. With fewer than two
// versions the result is null.
std::shared_ptr<BulletinVersion> UpdateBulletin::findVersionWithInstaller(std::int32_t installerPlatform,
                                                                          std::int32_t installerType,
                                                                          PlatformId targetPlatform) const
{
    // The first version is the one installed; only a later one can bring a newer installer.
    for (size_t i = 1; i < versions_.size(); ++i) {
        int index = 0;
        bool exact = false;
        if (versions_[i]->findInstaller(installerPlatform, installerType, targetPlatform, index, exact))
            return versions_[i];
    }
    return nullptr;
}

void UpdateBulletin::addEmptyInstaller(std::shared_ptr<BulletinEmptyInstaller> installer)
{
    emptyInstallers_.push_back(std::move(installer));
}

std::shared_ptr<BulletinEmptyInstaller> UpdateBulletin::findEmptyInstaller(PlatformId platform) const
{
    for (const auto& installer : emptyInstallers_) {
        // Platform ids are compared for equality, not as masks, so an entry for a group does not
        // answer for its members.
        if (installer->platform == platform)
            return installer;
    }
    return nullptr;
}

std::shared_ptr<BulletinInstallerLanguage> UpdateBulletin::getInstallerLanguage(int index) const
{
    // The sign is tested first, as a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<size_t>(index) >= installerLanguages_.size())
        return nullptr;
    return installerLanguages_[static_cast<size_t>(index)];
}

void UpdateBulletin::addInstallerLanguage(std::shared_ptr<BulletinInstallerLanguage> language)
{
    installerLanguages_.push_back(std::move(language));
}

// An empty result means either an unknown locale or an entry listed without a location.
CString UpdateBulletin::getInstallerLanguageUrl(std::uint32_t localeId) const
{
    for (const auto& language : installerLanguages_) {
        if (language->localeId == localeId)
            return language->url;
    }
    return CString();
}

CString UpdateBulletin::getInstallerVersionText() const
{
    return versionToString(installerVersion_);
}

// Under the platform-independent status an entry must carry the full mask; one covering several
// but not all platforms is held back. Rejected, like any unknown status, offers nothing.
bool isOfferedUnderStatus(std::int32_t status, const PayloadEntry& entry)
{
    if (status == BULLETIN_STATUS_NORMAL)
        return true;
    if (status == BULLETIN_STATUS_ONLY_PLATFORM_INDEPENDENT)
        return entry.getPlatformMask() == PLATFORM_MASK_ALL;
    return false;
}
