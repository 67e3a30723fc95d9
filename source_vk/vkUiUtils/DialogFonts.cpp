#include "source_vk/vkUiUtils/DialogFonts.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"

namespace {

// The probe dialogs whose font the shared fonts copy, by screen type.
const DialogTemplateIds kProbeTemplates = makeDialogTemplateIds(13638, 29004, 13636, 13640);

INT_PTR probeProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The probe dialog's font, or nothing when the current module has no probe dialog.
bool readProbeFont(UINT templateId, LOGFONTW& description)
{
    HWND probe = CreateDialogParamW(nullptr, MAKEINTRESOURCE(templateId), nullptr, probeProc, 0);
    if (!probe)
        return false;
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(probe, WM_GETFONT, 0, 0));
    LOGFONTW read {};
    const bool found = font && GetObjectW(font, sizeof(read), &read) == sizeof(read) && read.lfFaceName[0] != 0;
    DestroyWindow(probe);
    if (found)
        description = read;
    return found;
}

// The shared fonts of each screen type's probe dialog, normal and bold, made when first asked for
// on that screen type. A screen type whose probe cannot be read yet (no module holds it) gets a
// stand-in font and is asked again next time. Fonts are kept to the end of the process: windows
// may hold any of them.
struct SharedFonts {
    std::mutex mutex;
    std::map<UINT, std::pair<HFONT, HFONT>> byProbe;
    std::pair<HFONT, HFONT> standIn {nullptr, nullptr};
};

HFONT sharedFont(bool bold)
{
    static SharedFonts fonts;
    const UINT probe = getScreenTemplateId(kProbeTemplates);
    std::lock_guard lock(fonts.mutex);
    auto found = fonts.byProbe.find(probe);
    if (found == fonts.byProbe.end()) {
        LOGFONTW description {};
        if (readProbeFont(probe, description)) {
            description.lfWeight = FW_NORMAL;
            const HFONT normal = CreateFontIndirectW(&description);
            description.lfWeight = FW_BOLD;
            const HFONT boldFont = CreateFontIndirectW(&description);
            found = fonts.byProbe.emplace(probe, std::make_pair(normal, boldFont)).first;
        }
    }
    if (found != fonts.byProbe.end())
        return bold ? found->second.second : found->second.first;
    HFONT& standIn = bold ? fonts.standIn.second : fonts.standIn.first;
    if (!standIn) {
        LOGFONTW description {};
        description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        standIn = CreateFontIndirectW(&description);
    }
    return standIn;
}

bool isCe5OrLater()
{
    OSVERSIONINFOW version {};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_CE && version.dwMajorVersion >= 5;
}

bool hasClass(HWND window, const WCHAR* name)
{
    WCHAR buffer[64] = {};
    GetClassNameW(window, buffer, 64);
    return CString(buffer).CompareNoCase(name) == 0;
}

// Fonts made for the tab controls of each dialog.
struct TabFonts {
    std::mutex mutex;
    std::map<HWND, std::vector<HFONT>> byDialog;
};

TabFonts& tabFonts()
{
    static TabFonts fonts;
    return fonts;
}

void deleteFonts(std::vector<HFONT>& fonts)
{
    for (HFONT font : fonts)
        DeleteObject(font);
    fonts.clear();
}

// Takes the fonts of the dialog (to be deleted once the new ones are set) and deletes those of
// dialogs that are gone.
std::vector<HFONT> takeTabFonts(HWND dialog)
{
    TabFonts& fonts = tabFonts();
    std::lock_guard lock(fonts.mutex);
    std::vector<HFONT> previous;
    for (auto it = fonts.byDialog.begin(); it != fonts.byDialog.end();) {
        if (it->first == dialog)
            previous = std::move(it->second);
        else if (!IsWindow(it->first))
            deleteFonts(it->second);
        else {
            ++it;
            continue;
        }
        it = fonts.byDialog.erase(it);
    }
    return previous;
}

}  // namespace

HFONT getNormalDialogFont()
{
    return sharedFont(false);
}

HFONT getBoldDialogFont()
{
    return sharedFont(true);
}

HFONT getDialogFont()
{
    return getBoldDialogFonts() ? getBoldDialogFont() : getNormalDialogFont();
}

void applyDialogFonts(HWND dialog, bool bold)
{
    const bool ownTabFonts = isCe5OrLater();
    const HFONT font = bold ? getBoldDialogFont() : getNormalDialogFont();
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    LOGFONTW description {};
    const bool described = GetObjectW(font, sizeof(description), &description) == sizeof(description) &&
                           description.lfFaceName[0] != 0;
    if (described && IsWindow(dialog)) {
        std::vector<HFONT> previous = takeTabFonts(dialog);
        std::vector<HFONT> made;
        for (HWND child = GetWindow(dialog, GW_CHILD); IsWindow(child); child = GetWindow(child, GW_HWNDNEXT)) {
            if (hasClass(child, u"Dialog"))
                continue;
            HFONT childFont = font;
            if (ownTabFonts && hasClass(child, u"SysTabControl32")) {
                if (HFONT own = CreateFontIndirectW(&description)) {
                    made.push_back(own);
                    childFont = own;
                }
            }
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(childFont), FALSE);
        }
        deleteFonts(previous);
        if (!made.empty()) {
            TabFonts& fonts = tabFonts();
            std::lock_guard lock(fonts.mutex);
            fonts.byDialog[dialog] = std::move(made);
        }
    }
    setBoldDialogFonts(bold);
}

void releaseDialogFonts(HWND dialog)
{
    std::vector<HFONT> fonts = takeTabFonts(dialog);
    deleteFonts(fonts);
}
