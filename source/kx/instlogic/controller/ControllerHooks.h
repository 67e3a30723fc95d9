// What the controller needs of the window layer and the application, installed by them at
// start-up (tests install their own). Every hook has a default that stands for a run without
// windows: no screen type, no theme pictures, no other program's window.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/os/system/DeviceInfoApi.h"

class InstallerController;

struct ControllerHooks {
    // The current screen type; 0 is the small screen.
    std::function<int()> screenType;
    // Extracts the project's theme pictures into the work folder.
    std::function<void(InstallerController&)> themeBitmaps;
    // The top-level window of that title; null when there is none.
    std::function<HWND(const CString& title)> findWindow;
    // Sends a block of bytes with its tag to the window (WM_COPYDATA) and waits until it is handled.
    std::function<void(HWND window, WPARAM wParam, ULONG_PTR tag, const std::vector<std::uint8_t>& block)> sendCopyData;

    int getScreenType() const { return screenType ? screenType() : -1; }
    void extractThemeBitmaps(InstallerController& controller) const
    {
        if (themeBitmaps)
            themeBitmaps(controller);
    }
};

// The hooks of the process; set them before the controller runs.
ControllerHooks& controllerHooks();
