// A script a feature runs when it is installed ("onInstall") or uninstalled ("onUninstall").
#pragma once

#include <memory>

#include "platform/base/CString.h"

constexpr int FEATURE_SCRIPT_ON_INSTALL = 0;
constexpr int FEATURE_SCRIPT_ON_UNINSTALL = 1;

class FeatureScript : public std::enable_shared_from_this<FeatureScript> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getScript() const { return script_; }
    void setScript(const CString& script) { script_ = script; }
    int getExecutionTime() const { return executionTime_; }
    void setExecutionTime(int time) { executionTime_ = time; }

    // Every field of the other script.
    void copyFrom(const FeatureScript& other)
    {
        name_ = other.name_;
        script_ = other.script_;
        executionTime_ = other.executionTime_;
    }

private:
    CString name_;
    CString script_;
    int executionTime_ = FEATURE_SCRIPT_ON_INSTALL;
};
