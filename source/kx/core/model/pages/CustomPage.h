// A wizard page described by the project: a title, a layout of components, the wizard modes and
// platforms it is shown for, and the scripts run when it is entered and left.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/pages/LinearLayout.h"

class CustomPage : public std::enable_shared_from_this<CustomPage> {
public:
    virtual ~CustomPage();

    // `mode` shares a bit with the supported modes.
    bool supportsMode(std::uint32_t mode) const { return (mode & supportedModes_) != 0; }
    // The group "All", every platform (-1), or the platform's bit.
    bool supportsPlatform(PlatformId platform) const;

    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    const CString& getTitle() const { return title_; }
    void setTitle(const CString& title) { title_ = title; }
    std::uint32_t getSupportedModes() const { return supportedModes_; }
    void setSupportedModes(std::uint32_t modes) { supportedModes_ = modes; }
    PlatformMask getTargetPlatMask() const { return targetPlatMask_; }
    void setTargetPlatMask(PlatformMask mask) { targetPlatMask_ = mask; }
    // The root layout; empty when the page has none.
    const std::shared_ptr<LinearLayout>& getLayout() const { return layout_; }
    void setLayout(const std::shared_ptr<LinearLayout>& layout) { layout_ = layout; }
    const CString& getOnActivationScript() const { return onActivationScript_; }
    void setOnActivationScript(const CString& script) { onActivationScript_ = script; }
    const CString& getOnBackScript() const { return onBackScript_; }
    void setOnBackScript(const CString& script) { onBackScript_ = script; }
    const CString& getOnNextScript() const { return onNextScript_; }
    void setOnNextScript(const CString& script) { onNextScript_ = script; }

private:
    CString name_;
    CString title_;
    std::uint32_t supportedModes_ = 255;
    PlatformMask targetPlatMask_ = PLATFORM_MASK_ALL;
    std::shared_ptr<LinearLayout> layout_;
    CString onActivationScript_;
    CString onBackScript_;
    CString onNextScript_;
};
