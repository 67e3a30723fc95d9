// The plain records an update bulletin lists besides its versions: the full installers of a
// version, the empty installers and installer languages the installer can fetch for itself, and
// the merge projects whose features a version carries apart from its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "zellibs/zelutils/text/Timestamp.h"

// A complete installer of a version, for one installer platform and type and the target
// platforms of its mask.
struct BulletinFullInstaller {
    InstallerConfiguration configuration;
    CString url;
    std::uint32_t size = 0;
    std::uint32_t reserved = 0;  // always 0 when read
};

// An installer without payload, by which an older installer replaces itself.
struct BulletinEmptyInstaller {
    std::int32_t revision = 0;
    PlatformId platform = PLATFORM_UNKNOWN;
    std::uint64_t size = 0;
    CString digest;
    Timestamp timestamp;
    CString url;
    std::uint32_t updateMask = 0;
};

// The translation of the installer itself into one language.
struct BulletinInstallerLanguage {
    std::uint32_t localeId = 0;
    CString digest;
    CString url;
};

struct BulletinMergeProject {
    CString name;
    std::vector<std::shared_ptr<Feature>> features;
};
