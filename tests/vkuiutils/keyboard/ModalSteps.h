// Steps of a test that run inside whatever modal loop is running (a popup's, a keyboard's), one per
// idle moment of the thread; a step answers false to be asked again at the next one. Dialogs still
// open long after a step are a failure: a quit message ends them, and goes with the steps.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/window/MessageApi.h"

namespace keysettest {

class ModalSteps {
public:
    using Step = std::function<bool()>;
    explicit ModalSteps(std::vector<Step> steps) : steps_(std::move(steps))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 0, tick);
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
    static constexpr int kPatience = 500;  // idle moments

    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalSteps* steps = current_;
        if (!steps || steps->idle_ > kPatience)
            return;
        if (steps->next_ < steps->steps_.size() && steps->steps_[steps->next_]()) {
            ++steps->next_;
            steps->idle_ = 0;
        } else if (++steps->idle_ > kPatience) {
            ADD_FAILURE() << "a dialog is still open after step " << steps->next_;
            PostQuitMessage(0);
        }
    }

    static inline ModalSteps* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int idle_ = 0;
    UINT_PTR timer_ = 0;
};

}  // namespace keysettest
