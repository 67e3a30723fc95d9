// An IIS application pool: carried with the feature; custom actions set it up.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

// ManagedMode: the request pipeline.
constexpr int IIS_MODE_INTEGRATED = 0;
constexpr int IIS_MODE_CLASSIC = 1;
// Identity the pool runs as.
constexpr int IIS_IDENTITY_NETWORK_SERVICE = 0;
constexpr int IIS_IDENTITY_LOCAL_SERVICE = 1;
constexpr int IIS_IDENTITY_LOCAL_SYSTEM = 2;
constexpr int IIS_IDENTITY_APP_POOL = 3;

class IisAppPool : public std::enable_shared_from_this<IisAppPool> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getDotNetVersion() const { return dotNetVersion_; }
    void setDotNetVersion(const CString& version) { dotNetVersion_ = version; }
    std::int32_t getQueueLength() const { return queueLength_; }
    void setQueueLength(std::int32_t length) { queueLength_ = length; }
    int getManagedMode() const { return managedMode_; }
    void setManagedMode(int mode) { managedMode_ = mode; }
    bool getEnable32() const { return enable32_; }
    void setEnable32(bool enable) { enable32_ = enable; }
    int getIdentity() const { return identity_; }
    void setIdentity(int identity) { identity_ = identity; }
    std::int32_t getIdleTimeout() const { return idleTimeout_; }
    void setIdleTimeout(std::int32_t timeout) { idleTimeout_ = timeout; }
    std::int32_t getMaxProcesses() const { return maxProcesses_; }
    void setMaxProcesses(std::int32_t count) { maxProcesses_ = count; }

private:
    CString name_;
    CString dotNetVersion_ = u"v4.0";
    std::int32_t queueLength_ = 4000;
    int managedMode_ = IIS_MODE_INTEGRATED;
    bool enable32_ = true;
    int identity_ = IIS_IDENTITY_APP_POOL;
    std::int32_t idleTimeout_ = 20;
    std::int32_t maxProcesses_ = 1;
};

// "Classic" for 1, "Integrated" otherwise; reading gives 1 only for "Classic".
CString iisManagedModeName(int mode);
int iisManagedModeFromName(const CString& name);
// "LocalService", "LocalSystem", "ApplicationPoolIdentity" for 1 to 3, "NetworkService"
// otherwise; reading gives 0 for any text not among them. Compared without regard to case.
CString iisIdentityName(int identity);
int iisIdentityFromName(const CString& name);
