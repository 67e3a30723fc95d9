// A bulletin that offers a newer installer, for the new-version page's logic and dialog tests.
#pragma once

#include <memory>

#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"

// A bulletin of the current version 1.0 and a later 2.0.3 with one full installer of that
// configuration for every target.
inline std::shared_ptr<UpdateBulletin> bulletinOffering(const InstallerConfiguration& offered, const char16_t* notes)
{
    auto bulletin = std::make_shared<UpdateBulletin>();
    bulletin->addVersion(std::make_shared<BulletinVersion>(VersionNumber(u"1.0"), VersionNumber()));
    auto next = std::make_shared<BulletinVersion>(VersionNumber(u"2.0.3"), VersionNumber());
    next->setReleaseNotes(notes);
    BulletinFullInstaller installer;
    installer.configuration = offered;
    installer.configuration.targetPlatformMask = PLATFORM_MASK_ALL;
    installer.url = u"http://127.0.0.1/updates/setup2.exe";
    installer.size = 1000;
    next->addFullInstaller(installer);
    bulletin->addVersion(next);
    return bulletin;
}
