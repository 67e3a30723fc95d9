// A payload entry with a Lua check script: a requirement or a redistributable. Meant for the
// desktop platforms ("Win32" and "Win64") unless told otherwise.
#pragma once

#include "source/kx/core/model/entries/PayloadEntry.h"

constexpr PlatformMask SCRIPTABLE_ENTRY_PLATFORMS = 48;

class ScriptableEntry : public PayloadEntry {
public:
    // Names of the entries this one needs: none here.
    virtual int getDependencyCount() const { return 0; }
    // Reported with DBGCHK, and the empty text: only redistributables have dependencies.
    virtual CString getDependency(int index) const;

    const CString& getCheckScript() const { return checkScript_; }
    void setCheckScript(const CString& script) { checkScript_ = script; }

protected:
    ScriptableEntry() : PayloadEntry(SCRIPTABLE_ENTRY_PLATFORMS) { }

private:
    CString checkScript_;
};
