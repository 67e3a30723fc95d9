// What a Lua object of the class "Hal" holds: the device access its methods act on (not owned;
// the controller keeps its device accesses alive for the whole run). An object made from
// anything but a known device access holds none, and its methods return nothing.
#pragma once

#include <vector>

class HalInterface;

struct HalAccessLuaWrapper {
    HalInterface* hal = nullptr;
};

// The device accesses that scripts may name through Hal(value): the controller registers its
// own when it makes them and removes them before they go.
void registerScriptDeviceAccess(HalInterface* hal);
void unregisterScriptDeviceAccess(HalInterface* hal);
bool isScriptDeviceAccess(const void* address);

// Registers device accesses for as long as it lives (an access registered twice stays until both
// registrations are gone).
class ScriptDeviceRegistration {
public:
    ScriptDeviceRegistration(HalInterface* input, HalInterface* output);
    ~ScriptDeviceRegistration();
    ScriptDeviceRegistration(const ScriptDeviceRegistration&) = delete;
    ScriptDeviceRegistration& operator=(const ScriptDeviceRegistration&) = delete;

private:
    std::vector<HalInterface*> hals_;
};
