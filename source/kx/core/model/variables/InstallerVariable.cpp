/*
 * Stores a variable's values by platform and per-user flag and finds the one that applies.
 * getValue reads one exact key; findValue tries keys from specific to general, and
 * getValueForPlatform wraps it.
 */
#include "source/kx/core/model/variables/InstallerVariable.h"

#include <vector>

void InstallerVariable::setValue(PlatformId platform, bool perUser, const CString& value)
{
    values_[{platform, perUser}] = value;
}

CString InstallerVariable::getValue(PlatformId platform, bool perUser) const
{
    const auto found = values_.find({platform, perUser});
    return found == values_.end() ? CString() : found->second;
}

std::shared_ptr<InstallerVariable> InstallerVariable::clone() const
{
    auto copy = std::make_shared<InstallerVariable>();
    copy->name_ = name_;
    copy->persistent_ = persistent_;
    copy->values_ = values_;
    return copy;
}

CString InstallerVariable::getValueForPlatform(PlatformId platform, bool perUser) const
{
    PlatformId keyPlatform = PLATFORM_UNKNOWN;
    CString value;
    // The result can be ignored because findValue empties the value when nothing applies.
    findValue(platform, perUser, keyPlatform, value);
    return value;
}

bool InstallerVariable::findValue(PlatformId platform, bool perUser, PlatformId& keyPlatform, CString& value) const
{
    // The keys to try, in order.
    std::vector<std::pair<PlatformId, bool>> keys;
    keys.reserve(4);
    // For Win64 per user the order is (Windows, true), (Win64, false), (Windows, false), (All,
    // false). The per-user flag changes nothing on other platforms.
    if (isWindowsPlatformId(platform) && perUser)
        keys.emplace_back(PLATFORM_WINDOWS, true);
    keys.emplace_back(platform, false);
    // Ids from PLATFORM_COUNT up get no group step.
    if (platform < PLATFORM_COUNT)
        keys.emplace_back(isWindowsPlatformId(platform) ? PLATFORM_WINDOWS : PLATFORM_CONTROLLERS, false);
    if (platform != PLATFORM_ALL)
        keys.emplace_back(PLATFORM_ALL, false);
    for (const auto& key : keys) {
        const auto found = values_.find(key);
        // A stored empty text counts as found and stops the search.
        if (found != values_.end()) {
            keyPlatform = key.first;
            value = found->second;
            return true;
        }
    }
    keyPlatform = PLATFORM_UNKNOWN;
    value.Empty();
    return false;
}
