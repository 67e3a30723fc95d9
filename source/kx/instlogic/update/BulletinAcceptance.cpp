#include "source/kx/instlogic/update/BulletinAcceptance.h"

#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "zellibs/zelutils/log/Log.h"

bool acceptUpdateBulletin(InstallerController& controller, const std::vector<std::uint8_t>& bytes)
{
    UpdatePatcher patcher(controller, nullptr);
    if (!patcher.parseBulletin(bytes))
        return false;
    const CString version = patcher.getBulletin()->getInstallerVersionText();
    if (version != CString(kTranslationFormatVersion)) {
        LogPrintf(u"The update bulletin is for installer version %s", version.GetString());
        return false;
    }
    controller.setUpdateBulletin(patcher.getBulletin());
    return true;
}

void addBulletinDownloads(InstallerController& controller)
{
    const auto& bulletin = controller.getUpdateBulletin();
    const auto version = bulletin ? bulletin->getFirstVersion() : nullptr;
    if (!version)
        return;
    for (int i = 0; i < version->getFeatureCount(); ++i) {
        const auto& offered = version->getFeature(i);
        // A feature without an address cannot be fetched; a record for it would only send the
        // package stage to an empty location.
        if (!offered->getUrl().IsEmpty() && isOfferedUnderStatus(bulletin->getStatus(), *offered))
            controller.getItemMap().addItem(*offered, ITEM_DOWNLOAD, offered->getUrl(), offered->getCompressedSize());
    }
}
