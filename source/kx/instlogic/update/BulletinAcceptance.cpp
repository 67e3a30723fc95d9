/*
 * Passes a bulletin through FeatureServices in two steps: the first function parses the bytes with
 * a temporary patcher and stores the result once the version check has passed, the second reads
 * the stored bulletin back and fills the item map. Without a stored bulletin the second step does
 * nothing, so acceptance has to come first.
 */
#include "source/kx/instlogic/update/BulletinAcceptance.h"

#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "zellibs/zelutils/log/Log.h"

bool acceptUpdateBulletin(FeatureServices& features, const std::vector<std::uint8_t>& bytes)
{
    UpdatePatcher patcher(features, nullptr);
    if (!patcher.parseBulletin(bytes))
        return false;
    const CString version = patcher.getBulletin()->getInstallerVersionText();
    // The texts must be equal: a bulletin for a later installer version is refused just like one
    // for an earlier one.
    if (version != CString(kTranslationFormatVersion)) {
        LogPrintf(u"The update bulletin is for installer version %s", version.GetString());
        return false;
    }
    features.setUpdateBulletin(patcher.getBulletin());
    return true;
}

void addBulletinDownloads(FeatureServices& features)
{
    const auto& bulletin = features.getUpdateBulletin();
    const auto version = bulletin ? bulletin->getFirstVersion() : nullptr;
    if (!version)
        return;
    for (int i = 0; i < version->getFeatureCount(); ++i) {
        const auto& offered = version->getFeature(i);
        // A feature without an address cannot be fetched; a record for it would only send the
        // package stage to an empty location.
        if (!offered->getUrl().IsEmpty() && isOfferedUnderStatus(bulletin->getStatus(), *offered))
            features.getItemMap().addItem(*offered, ITEM_DOWNLOAD, offered->getUrl(), offered->getCompressedSize());
    }
}
