// A named value of the project, given per platform and per user: the key is a platform id or group
// and a per-user flag. User folders are variables whose values stand under the groups Windows
// (1100) and Controllers (1200). Held by shared pointer.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

class InstallerVariable : public std::enable_shared_from_this<InstallerVariable> {
public:
    InstallerVariable() = default;

    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    // Persistent variables are kept across runs (VariableTable::copyPersistent).
    bool isPersistent() const { return persistent_; }
    void setPersistent(bool persistent) { persistent_ = persistent; }

    void setValue(PlatformId platform, bool perUser, const CString& value);
    // The value stored under exactly that key, else empty.
    CString getValue(PlatformId platform, bool perUser) const;
    void clearValues() { values_.clear(); }
    std::shared_ptr<InstallerVariable> clone() const;

    // The value that applies on `platform`, looked up in this order: the Windows per-user group
    // (only for Win32 and Win64 per user), the platform itself, its group (Windows for Win32 and
    // Win64, Controllers for the other platforms), then All. Empty when none applies.
    CString getValueForPlatform(PlatformId platform, bool perUser) const;
    // The same lookup, also telling under which platform key the value was found. False, with
    // PLATFORM_UNKNOWN and an empty value, when none applies.
    bool findValue(PlatformId platform, bool perUser, PlatformId& keyPlatform, CString& value) const;

    // Every stored value, by (platform, per-user flag).
    const std::map<std::pair<PlatformId, bool>, CString>& values() const { return values_; }

private:
    CString name_;
    bool persistent_ = false;
    std::map<std::pair<PlatformId, bool>, CString> values_;
};
