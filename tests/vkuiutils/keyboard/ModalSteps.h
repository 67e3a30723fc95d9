// Steps of a test that run inside whatever modal loop is running (a popup's, a keyboard's), one per
// tick of a thread timer that leaves the dialogs' own timers their turn; a step answers false to be
// asked again at the next tick. Dialogs still open two seconds after a step are a failure: a quit
// message ends them, and goes with the steps.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/window/MessageApi.h"

namespace keysettest {

class ModalSteps {
public:
    using Step = std::function<bool()>;
    explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps))
    {
        current_ = this;
        lastStep_ = GetTickCount();
        // A timer due at once on every tick would always come before the dialogs' own.
        timer_ = SetTimer(nullptr, 0, 1, tick);
    }
    ~ModalSteps()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        EXPECT_EQ(next_, steps_.size()) << "steps left";
    }
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

private:
    static constexpr DWORD kPatienceMs = 2000;

    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalSteps* steps = current_;
        if (!steps || steps->gaveUp_)
            return;
        if (steps->next_ < steps->steps_.size() && steps->steps_[steps->next_]()) {
            ++steps->next_;
            steps->lastStep_ = GetTickCount();
        } else if (GetTickCount() - steps->lastStep_ > kPatienceMs) {
            steps->gaveUp_ = true;
            ADD_FAILURE() << "a dialog is still open after step " << steps->next_;
            PostQuitMessage(0);
        }
    }

    static inline ModalSteps* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD lastStep_ = 0;
    bool gaveUp_ = false;
    UINT_PTR timer_ = 0;
};

}  // namespace keysettest
