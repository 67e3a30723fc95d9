#include "source_vk/vkUiUtils/DialogFonts.h"

#include <map>
#include <mutex>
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

bool described(const LOGFONTW& font)
{
    return font.lfFaceName[0] != 0;
}

// The font of the probe dialog of the template, or no face when the dialog cannot be made (its
// template is not in the current module).
LOGFONTW readProbeFont(DWORD templateId)
{
    LOGFONTW read {};
    HWND probe = CreateDialogParamW(nullptr, MAKEINTRESOURCE(templateId), nullptr, probeProc, 0);
    if (!probe)
        return read;
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(probe, WM_GETFONT, 0, 0));
    if (!font || GetObjectW(font, sizeof(read), &read) != sizeof(read))
        read = LOGFONTW {};
    DestroyWindow(probe);
    return read;
}

// A shared font, and whether it is a stand-in of the default face, made while the probe dialog
// could not be read.
struct SharedFont {
    HFONT font = nullptr;
    bool standIn = false;
};

// The shared fonts of one screen type's probe dialog. Every font made is kept to the end of the
// process, never deleted: windows may still hold it.
struct ProbeFonts {
    LOGFONTW description {};  // no face until the probe dialog's font could be read
    SharedFont normal;
    SharedFont bold;
};

struct SharedFonts {
    std::mutex mutex;
    std::map<DWORD, ProbeFonts> byTemplate;
};

// Never destroyed: the wait cursor's thread may still draw its caption while the process ends.
SharedFonts& sharedFonts()
{
    static SharedFonts& fonts = *new SharedFonts;
    return fonts;
}

// The shared font of the weight for the current screen type, made once per screen type. Until its
// probe dialog's font can be read, a font of the default face stands in, and the probe is tried
// again at the next call.
HFONT sharedFont(LONG weight)
{
    const DWORD templateId = getScreenTemplateId(kProbeTemplates);
    SharedFonts& shared = sharedFonts();
    std::lock_guard lock(shared.mutex);
    ProbeFonts& fonts = shared.byTemplate[templateId];
    SharedFont& font = weight == FW_BOLD ? fonts.bold : fonts.normal;
    if (font.font && !font.standIn)
        return font.font;
    if (!described(fonts.description))
        fonts.description = readProbeFont(templateId);
    const bool standIn = !described(fonts.description);
    if (font.font && standIn)
        return font.font;
    LOGFONTW made = fonts.description;
    made.lfWeight = weight;
    font = SharedFont {CreateFontIndirectW(&made), standIn};
    return font.font;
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
    return sharedFont(FW_NORMAL);
}

HFONT getBoldDialogFont()
{
    return sharedFont(FW_BOLD);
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
