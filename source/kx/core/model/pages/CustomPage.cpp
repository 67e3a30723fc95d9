/*
 * Decides by its platform mask where a page is shown.
 */
#include "source/kx/core/model/pages/CustomPage.h"

CustomPage::~CustomPage() = default;

bool CustomPage::supportsPlatform(PlatformId platform) const
{
    return platformMaskMatches(targetPlatMask_, platform);
}
