// Helpers of the tests of the installer's boxes and small dialogs: a device whose boxes are shown,
// with the installer's resource module current and a controller for the captions; a probe that
// acts on the next top-level dialog of the thread from inside its own modal loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"

namespace dlgprobe {

inline std::u16string textOf(HWND window)
{
    std::u16string text(4096, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline POINT centreOf(HWND window)
{
    RECT r {};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void tapItem(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    ASSERT_NE(item, nullptr) << "control " << id;
    platform::ui::tap(centreOf(item));
}

// The button of a title-bar slot of a toolkit dialog; null when there is none.
inline HWND titleButton(HWND dialog, char letter)
{
    auto* base = dynamic_cast<CDlgBase*>(CWnd::FromHandlePermanent(dialog));
    if (!base)
        return nullptr;
    CWnd* button = base->getTitleBar().getSlotButton(letter);
    return button ? button->m_hWnd : nullptr;
}

inline void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Acts on the next top-level dialog holding the `marker` control, inside its modal loop: the
// steps run one per tick of a timer of that dialog, each again until it answers true (a step
// waits for what an earlier one started, e.g. a box in front). A dialog still open a while
// after the last step ends (result -1), as a failure. One probe at a time.
class Probe {
public:
    using Action = std::function<void(HWND dialog)>;
    using Step = std::function<bool(HWND dialog)>;
    Probe(int marker, Action action) : Probe(marker, std::vector<Step> {[action](HWND d) { action(d); return true; }}) { }
    Probe(int marker, std::vector<Step> steps)
    {
        EXPECT_FALSE(active_) << "a probe is already waiting";
        active_ = true;
        marker_ = marker;
        steps_ = std::move(steps);
        next_ = 0;
        seen_ = nullptr;
        previous_ = platform::ui::setWindowCreationHook(hook);
    }
    ~Probe()
    {
        platform::ui::setWindowCreationHook(previous_);
        steps_.clear();
        active_ = false;
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    // The dialog acted on, or null.
    static HWND seen() { return seen_; }
    // Steps not yet done.
    static size_t stepsLeft() { return steps_.size() - next_; }

private:
    static constexpr UINT_PTR kFireTimer = 4712;
    static constexpr UINT_PTR kStepTimer = 4713;

    static void hook(HWND window)
    {
        if (previous_)
            previous_(window);
        if (uitest::isTopLevelDialog(window))
            SetTimer(window, kFireTimer, 0, fire);
    }
    static void fire(HWND window, UINT, UINT_PTR id, DWORD)
    {
        if (seen_ || !GetDlgItem(window, marker_)) {
            KillTimer(window, id);
            return;
        }
        if (!IsWindowVisible(window) || !IsWindowEnabled(window))
            return;  // not yet up, or under a box of its own: again at the next tick
        KillTimer(window, id);
        seen_ = window;
        ticks_ = 0;
        SetTimer(window, kStepTimer, 1, step);
    }
    static void step(HWND window, UINT, UINT_PTR id, DWORD)
    {
        if (next_ < steps_.size() && steps_[next_](window)) {
            ++next_;
            ticks_ = 0;
            return;
        }
        if (++ticks_ < 2000)
            return;
        KillTimer(window, id);
        ADD_FAILURE() << (next_ < steps_.size() ? "a step waited in vain" : "the dialog stayed open");
        if (auto* object = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window)))
            object->EndDialog(-1);
        else
            EndDialog(window, -1);
    }

    static inline bool active_ = false;
    static inline int marker_ = 0;
    static inline std::vector<Step> steps_;
    static inline size_t next_ = 0;
    static inline HWND seen_ = nullptr;
    static inline int ticks_ = 0;
    static inline platform::ui::WindowCreationHook previous_ = nullptr;
};

// A device with a screen whose boxes are shown, the toolkit started and the installer's module
// current; a controller of the project "Field Maps" for the captions.
struct ShownDialogs {
    explicit ShownDialogs(int width = 480, int height = 640)
    {
        device.profile("[Screen]\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) + "\n");
        startToolkit();
        previousModule_ = platform::ui::setCurrentResourceModule(kxInstallerResources());
        platform::ui::setMessageBoxesShown(true);
        previousScreenType_ = std::exchange(controllerHooks().screenType, [] { return static_cast<int>(getScreenType()); });
        controller = device.makeController();
    }
    ~ShownDialogs()
    {
        platform::ui::setMessageBoxesShown(false);
        setMessageParentWindow(nullptr);
        pump();
        platform::ui::setCurrentResourceModule(previousModule_);
        controllerHooks().screenType = previousScreenType_;
    }
    ShownDialogs(const ShownDialogs&) = delete;
    ShownDialogs& operator=(const ShownDialogs&) = delete;

    ControllerDevice device;
    std::unique_ptr<InstallerController> controller;

private:
    HINSTANCE previousModule_ = nullptr;
    std::function<int()> previousScreenType_;
};

}  // namespace dlgprobe
