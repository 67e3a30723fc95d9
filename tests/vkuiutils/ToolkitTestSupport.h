// Helpers of the toolkit's tests: the process-wide theme state a test changes, given back at its
// end, and the toolkit's resource module made current for the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ToolkitStartup.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/log/Log.h"

// The module the build compiles from the toolkit's resource description.
HINSTANCE kxToolkitTestResources();

namespace uitest {

// The process log (the toolkit reports its callers' faults there) goes to "\logs" of the current
// device root, never beside the test program.
class ToolkitLogFolder : public ::testing::Environment {
public:
    void SetUp() override { AppFolders::instance().setLogFolder(u"\\logs", 0); }
};
inline ::testing::Environment* const kToolkitLogFolder = ::testing::AddGlobalTestEnvironment(new ToolkitLogFolder);

// The toolkit runs as a program starts it: its message display and wait-cursor hook installed.
class ToolkitStarted : public ::testing::Environment {
public:
    void SetUp() override { startToolkit(); }
    void TearDown() override { stopToolkit(); }
};
inline ::testing::Environment* const kToolkitStarted = ::testing::AddGlobalTestEnvironment(new ToolkitStarted);

// How many reports of a caller's fault the process log holds so far; with a `marker`, those
// whose line holds it from the report's start on ("DBGCHK open-file dialog").
inline size_t loggedFaultReports(const std::string& marker = "DBGCHK")
{
    LogFlush();
    std::filesystem::path host;
    if (!platform::mapDevicePath(getLogFilePath().GetString(), host))
        return 0;
    const std::string text = TempDeviceRoot::readHost(host);
    size_t count = 0;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        ++count;
    return count;
}

// Registers a window class of the tests; true also when an earlier call registered it.
inline bool registerTestClass(const WCHAR* name, WNDPROC procedure = DefWindowProcW)
{
    WNDCLASSW wc {};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name;
    WNDCLASSW existing {};
    return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, name, &existing) != FALSE;
}

// Restores the colour scheme, the own-brand skin, the reload hook and the current resource
// module; the toolkit's module is current meanwhile.
class SavedTheme {
public:
    SavedTheme()
        : scheme_(getColorScheme()),
          ownBrand_(isOwnBrandSkin()),
          module_(platform::ui::setCurrentResourceModule(kxToolkitTestResources()))
    {
        setOwnBrandSkin(true);
    }
    ~SavedTheme()
    {
        setColorSchemeReloadHook(nullptr);
        setOwnBrandSkin(true);
        switchColorScheme(scheme_);
        setOwnBrandSkin(ownBrand_);
        platform::ui::setCurrentResourceModule(module_);
    }
    SavedTheme(const SavedTheme&) = delete;
    SavedTheme& operator=(const SavedTheme&) = delete;

private:
    int scheme_;
    bool ownBrand_;
    HINSTANCE module_;
};

}  // namespace uitest
