// The installer's script object: a script host whose API is the class "Hal" with its global
// objects over the run's device accesses, the table Enumerators and the installer's
// functions.
#pragma once

#include "source/kx/instlogic/lua/InstallScriptHost.h"

// The run's four device accesses (not owned; the run outlives its scripts).
struct ScriptDeviceAccesses {
    HalInterface* input = nullptr;
    HalInterface* inputAdmin = nullptr;
    HalInterface* output = nullptr;
    HalInterface* outputAdmin = nullptr;
};

class InstallerServices;

class InstallerScript : public InstallScriptHost {
public:
    // `controller` is what scripts see as InstallerController; the KX_ functions that need the
    // controller find none through it.
    InstallerScript(void* controller, const ScriptDeviceAccesses& devices, const ScriptLimits& limits = {});
    // A script of the run: its device accesses are the run's, scripts see the object that offers
    // the run (the controller) as InstallerController, and the KX_ functions act on the run while
    // that global still holds its address.
    explicit InstallerScript(InstallerServices& run, const ScriptLimits& limits = {});
    ~InstallerScript() override;

    // HalIn then stands for the input administrator device access.
    void setUseAdminInput(bool useAdminInput) { useAdminInput_ = useAdminInput; }
    // Where files the script writes anew are named before they take their place: the run's work
    // folder for a script of the run, none (beside the file) otherwise. Read at the next load.
    void setStagingFolder(const CString& folder) { stagingFolder_ = folder; }
    int getResult() const { return result_; }
    // 1: the integer on top of the stack becomes the result (and is popped); else the result is -1.
    void storeResult(int kind) override;

protected:
    void registerApi(lua_State* state, const CString& scriptText) override;

private:
    void* controller_;
    InstallerServices* run_ = nullptr;
    ScriptDeviceAccesses devices_;
    int result_ = -1;
    bool useAdminInput_ = false;
    CString stagingFolder_;
};
