// A program or Lua script the installer runs at named events; its package is the content tree.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/model/entries/Folder.h"

// ActionType.
constexpr int CUSTOM_ACTION_LAUNCH_EXECUTABLE = 0;
constexpr int CUSTOM_ACTION_RUN_SCRIPT = 1;
constexpr int CUSTOM_ACTION_FEATURE_SCRIPT = 2;
// InstallerType: the installers that run the action (a controller installer skips Windows-only
// actions, a PC installer controller-only ones).
constexpr int CUSTOM_ACTION_WINDOWS_ONLY = 0;
constexpr int CUSTOM_ACTION_CONTROLLER_ONLY = 1;
constexpr int CUSTOM_ACTION_BOTH = 2;
// PostInstallMode: whether and how the end page offers the action.
constexpr int CUSTOM_ACTION_DONT_SHOW = 0;
constexpr int CUSTOM_ACTION_SHOW_CHECKED = 1;
constexpr int CUSTOM_ACTION_SHOW_UNCHECKED = 2;

class CustomAction : public Folder {
public:
    static std::shared_ptr<CustomAction> create() { return std::shared_ptr<CustomAction>(new CustomAction()); }

    PayloadEntryKind getEntryKind() const override { return PayloadEntryKind::CustomAction; }
    std::shared_ptr<CustomAction> getSelf() { return std::static_pointer_cast<CustomAction>(shared_from_this()); }

    int getActionType() const { return actionType_; }
    void setActionType(int type) { actionType_ = type; }
    int getInstallerType() const { return installerType_; }
    void setInstallerType(int type) { installerType_ = type; }
    // False: stored inside the installer; true: installed with the product.
    bool getStoreLocation() const { return storeLocation_; }
    void setStoreLocation(bool installedWithProduct) { storeLocation_ = installedWithProduct; }
    // Bits tested against the bit of the wizard mode.
    std::uint32_t getExecutionMask() const { return executionMask_; }
    void setExecutionMask(std::uint32_t mask) { executionMask_ = mask; }
    const CString& getCommand() const { return command_; }
    void setCommand(const CString& command) { command_ = command; }
    const CString& getParam() const { return param_; }
    void setParam(const CString& param) { param_ = param; }
    int getPostInstallMode() const { return postInstallMode_; }
    void setPostInstallMode(int mode) { postInstallMode_ = mode; }
    const CString& getPostInstallText() const { return postInstallText_; }
    void setPostInstallText(const CString& text) { postInstallText_ = text; }

private:
    CustomAction() = default;

    int actionType_ = CUSTOM_ACTION_RUN_SCRIPT;
    int installerType_ = CUSTOM_ACTION_BOTH;
    bool storeLocation_ = false;
    std::uint32_t executionMask_ = 15;
    CString command_;
    CString param_;
    int postInstallMode_ = CUSTOM_ACTION_DONT_SHOW;
    CString postInstallText_;
};
