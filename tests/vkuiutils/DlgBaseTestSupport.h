// Toolkit dialogs under test: their templates, built in the test and made the current resource
// module; a pump that pre-translates as a dialog's message loop does; and a script whose steps
// run, one per idle moment of the thread, inside whatever modal loop is running then.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/dialog/DialogTemplate.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/resources/ResourceScript.h"
#include "platform/ui/window/MessageApi.h"
#include "source_vk/vkUiUtils/DialogFonts.h"

namespace dlgtest {

// Dialog templates from a resource description, current while the object lives. The toolkit's
// shared fonts are made first, from the toolkit's own probe templates.
class TestTemplates {
public:
    explicit TestTemplates(std::string_view description)
    {
        getNormalDialogFont();
        getBoldDialogFont();
        platform::ui::ResourceScript script;
        std::string error;
        EXPECT_TRUE(platform::ui::parseResourceScript(description, script, error)) << error;
        auto module = std::make_shared<platform::ui::ResourceModule>();
        for (const auto& dialog : script.dialogs) {
            bytes_.push_back(platform::ui::writeDialogTemplate(dialog.description));
            module->add(platform::ui::Resource {kResourceDialog, dialog.name.ordinal, dialog.name.name,
                                                bytes_.back().data(), bytes_.back().size()});
        }
        handle_ = platform::ui::registerResourceModule(module);
        previous_ = platform::ui::setCurrentResourceModule(handle_);
    }
    ~TestTemplates()
    {
        platform::ui::setCurrentResourceModule(previous_);
        platform::ui::unregisterResourceModule(handle_);
    }
    TestTemplates(const TestTemplates&) = delete;
    TestTemplates& operator=(const TestTemplates&) = delete;

private:
    std::vector<std::vector<BYTE>> bytes_;
    HINSTANCE handle_ = nullptr;
    HINSTANCE previous_ = nullptr;
};

// Delivers every message that is ready now, each offered to the pre-translation of the windows
// it passes on its way up first, as a dialog's message loop does.
inline void pumpThroughDialogs()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Steps run one at a time whenever the thread has nothing else to do, in whatever message loop
// runs then (a step may run a modal dialog: the following steps run inside it). Dialogs still
// open long after the last step are a failure, and are ended by a quit message.
class Script {
public:
    using Step = std::function<void()>;
    explicit Script(std::vector<Step> steps) : steps_(std::move(steps))
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 0, tick);
    }
    ~Script()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
        EXPECT_EQ(next_, steps_.size()) << "steps left";
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

private:
    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Script* script = current_;
        if (!script)
            return;
        if (script->next_ < script->steps_.size()) {
            script->idle_ = 0;
            script->steps_[script->next_++]();
            return;
        }
        if (++script->idle_ == 500) {
            ADD_FAILURE() << "dialogs still open after the script";
            PostQuitMessage(0);
        }
    }

    static inline Script* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int idle_ = 0;
    UINT_PTR timer_ = 0;
};

}  // namespace dlgtest
