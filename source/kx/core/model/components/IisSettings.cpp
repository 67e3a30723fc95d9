/*
 * Appends application pools and web sites to their lists, refusing empty references; duplicates
 * are not looked for.
 */
#include "source/kx/core/model/components/IisSettings.h"

bool IisSettings::addAppPool(const std::shared_ptr<IisAppPool>& pool)
{
    if (!pool)
        return false;
    appPools_.push_back(pool);
    return true;
}

bool IisSettings::addWebSite(const std::shared_ptr<IisWebSite>& site)
{
    if (!site)
        return false;
    webSites_.push_back(site);
    return true;
}
