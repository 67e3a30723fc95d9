/*
 * Writes and removes the files through which a device's shell shows a program. Both public
 * functions check the names first, then ask the HAL for the device code and choose folder and file
 * form from it. The link files and the launcher files differ in content, but both are written by
 * writeWhole, which converts the text and cleans up after a failed write. The creating and the
 * removing switch choose their folders separately, so a change of place in one has to be carried
 * over to the other.
 */
#include "source/kx/core/hal/DeviceShortcut.h"

#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kSpecialFolderPrograms = 2;
constexpr int kSpecialFolderStartMenu = 11;
constexpr const WCHAR* kDeviceDesktop = u"\\Windows\\Desktop";
constexpr const WCHAR* kColdBootDesktop = u"\\SystemCF\\RKStartup\\ColdBootCopy\\Windows\\Desktop";
constexpr const WCHAR* kColdBootPrograms = u"\\SystemCF\\RKStartup\\ColdBootCopy\\Windows\\Programs";
constexpr const WCHAR* kBootDesktop = u"\\HARDDISK\\Windows\\BOOT\\DESKTOP\\";
constexpr const WCHAR* kBootPrograms = u"\\HARDDISK\\Windows\\BOOT\\Programs\\";
// Keeps its trailing separator because launcherPath appends the file name directly.
constexpr const WCHAR* kLauncherFolder = u"/ROMDisk2/INI/";

bool isTotalStation(DeviceCode code)
{
    return code == DeviceCode::TsOnboard || code == DeviceCode::TsVr500k || code == DeviceCode::TsTsheron;
}

// A leading separator, a drive, or a ".." between separators.
bool leavesFolder(const CString& name)
{
    // An empty text passes, since a shortcut may have no folder name; removeDeviceShortcut tests
    // for an empty Name itself.
    if (name.IsEmpty())
        return false;
    // The colon test also catches a drive without a separator, such as "C:tool".
    const bool rooted = name[0] == u'\\' || name[0] == u'/' || (name.GetLength() > 1 && name[1] == u':');
    return rooted || hasParentPiece(name);
}

bool namesStayInFolder(const Shortcut& shortcut)
{
    // The folder name is tested for each device, although only the Mx71 menu copy uses it, so a
    // bad one refuses the shortcut everywhere.
    for (const CString& name : {shortcut.getName(), shortcut.getFolderName()}) {
        if (leavesFolder(name)) {
            LogPrintf(u"Shortcut \"%s\" refused: \"%s\" leads out of its folder", shortcut.getName().GetString(),
                      name.GetString());
            return false;
        }
    }
    return true;
}

// The text in the device's 8-bit code page; false when it cannot be converted or a character has
// no place in the page (the shortcut would point elsewhere).
bool toAnsi(const CString& text, std::string& out)
{
    out.clear();
    // The conversion call reports an error for a length of zero, so empty text is answered here as
    // an empty result.
    if (text.IsEmpty())
        return true;
    BOOL lossy = FALSE;
    const bool utf8 = GetACP() == CP_UTF8;  // no default character there, nothing is lost
    // The first call only measures. The length is passed explicitly, so no terminating zero is
    // counted or written. With UTF-8 the API demands a null pointer for the lossy flag and fails
    // otherwise.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr,
                                          utf8 ? nullptr : &lossy);
    if (bytes <= 0 || lossy)
        return false;
    out.resize(static_cast<size_t>(bytes));
    return WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), out.data(), bytes, nullptr, nullptr) ==
           bytes;
}

bool writeWhole(HalInterface& hal, const CString& path, const CString& content)
{
    // The text is converted before the file is opened, so text that cannot be converted leaves a
    // file already at that path untouched.
    std::string bytes;
    if (!toAnsi(content, bytes)) {
        LogPrintf(u"Shortcut %s: the text has characters the device's code page lacks", path.GetString());
        return false;
    }
    const HalFileHandle file = hal.openForWrite(path);
    if (file == HAL_NO_FILE)
        return false;
    const std::int32_t written = hal.write(file, bytes.data(), static_cast<DWORD>(bytes.size()));
    // Closed before the result is judged: a failed close counts as a failed write, and the file is
    // no longer held open when it is deleted.
    const bool closed = hal.closeFile(file);
    if (written != static_cast<std::int32_t>(bytes.size()) || !closed) {
        // An empty or cut file would show an entry that starts nothing, or the wrong program.
        const bool removed = hal.deleteFile(path);
        LogPrintf(u"Shortcut %s: written %d of %d bytes, %s", path.GetString(), written,
                  static_cast<int>(bytes.size()), removed ? u"removed" : u"could not be removed");
        return false;
    }
    return true;
}

bool writeShortcutFile(HalInterface& hal, const CString& folder, const Shortcut& shortcut, const CString& target)
{
    // specialFolder returns an empty path when the lookup fails; without this test the file name
    // would be joined to no folder at all.
    if (folder.IsEmpty())
        return false;
    // Converted here just to learn the length in bytes, which can differ from the number of
    // characters. A target of 10 characters, one of them taking two bytes, has 11 bytes and starts
    // with "13#".
    std::string targetBytes;
    if (!toAnsi(target, targetBytes)) {
        LogPrintf(u"Shortcut %s: the target has characters the device's code page lacks", target.GetString());
        return false;
    }
    CString content;
    content.Format(u"%d#\"%s\"", static_cast<int>(targetBytes.size()) + 2, target.GetString());
    return writeWhole(hal, joinPath(folder, shortcut.getName() + u".lnk"), content);
}

bool writeShortcutCopy(HalInterface& hal, const CString& folder, const Shortcut& shortcut, const CString& target)
{
    createDirectoryRec(hal, folder);
    return writeShortcutFile(hal, folder, shortcut, target);
}

// Blanks are replaced in the file name only: "Field Book" gives "/ROMDisk2/INI/Field_Book.ini",
// while view_name in the file keeps the blank. Creation and removal both take the path from here,
// so they agree.
CString launcherPath(const Shortcut& shortcut)
{
    CString name = shortcut.getName();
    name.Replace(u' ', u'_');
    return kLauncherFolder + name + u".ini";
}

bool writeLauncher(HalInterface& hal, const Shortcut& shortcut, const CString& target, bool endNotification)
{
    CString content;
    content.Format(u"[Launcher]\r\nview_name=%s\r\nexe_path=%s\r\nend_notification=%s\r\ndisplay_order = 2\r\n"
                   u"full_screen=ON\r\n",
                   shortcut.getName().GetString(), target.GetString(), endNotification ? u"ON" : u"OFF");
    return writeWhole(hal, launcherPath(shortcut), content);
}

// Turns a failed lookup into an empty path, which writeShortcutFile and removeShortcutFile report
// as false.
CString specialFolder(HalInterface& hal, int folderId)
{
    CString path;
    return hal.getSpecialFolderPath(folderId, path) ? path : CString();
}

// A file that is not there gives false, the same as one that cannot be deleted.
bool removeFileIfThere(HalInterface& hal, const CString& path)
{
    return hal.exists(path, nullptr) && hal.deleteFile(path);
}

bool removeShortcutFile(HalInterface& hal, const CString& folder, const Shortcut& shortcut)
{
    return !folder.IsEmpty() && removeFileIfThere(hal, joinPath(folder, shortcut.getName() + u".lnk"));
}

}  // namespace

bool createDeviceShortcut(HalInterface& hal, const Shortcut& shortcut, const CString& target)
{
    if (!namesStayInFolder(shortcut))
        return false;
    // The detection result is not looked at. None, like any code without its own case, leads to
    // the programs folder.
    DeviceCode code = DeviceCode::None;
    hal.getDeviceType(code, false);
    const bool menu = shortcut.getLinkPos() == SHORTCUT_MENU_PROGRAMS;
    switch (code) {
    case DeviceCode::Dv71:
        // The copy is attempted only after the first file has been written, because && stops at
        // the first failure.
        if (menu)
            return writeShortcutFile(hal, specialFolder(hal, kSpecialFolderStartMenu), shortcut, target) &&
                   writeShortcutCopy(hal, kColdBootPrograms, shortcut, target);
        return writeShortcutFile(hal, kDeviceDesktop, shortcut, target) &&
               writeShortcutCopy(hal, kColdBootDesktop, shortcut, target);
    case DeviceCode::Nvq4:
        return writeShortcutFile(hal, specialFolder(hal, kSpecialFolderStartMenu), shortcut, target);
    case DeviceCode::TsOnboard:
    case DeviceCode::TsVr500k:
    case DeviceCode::TsTsheron:
        // The link position plays no part here: menu and desktop shortcuts give the same launcher
        // file.
        return writeLauncher(hal, shortcut, target, code == DeviceCode::TsTsheron);
    case DeviceCode::Mx71:
        // Only the menu copy goes below the folder name; the start menu file itself lies directly
        // in the special folder.
        if (menu)
            return writeShortcutFile(hal, specialFolder(hal, kSpecialFolderStartMenu), shortcut, target) &&
                   writeShortcutCopy(hal, joinPath(kBootPrograms, shortcut.getFolderName()), shortcut, target);
        return writeShortcutFile(hal, kDeviceDesktop, shortcut, target) &&
               writeShortcutCopy(hal, kBootDesktop, shortcut, target);
    default:
        return writeShortcutFile(hal, specialFolder(hal, kSpecialFolderPrograms), shortcut, target);
    }
}

bool removeDeviceShortcut(HalInterface& hal, const Shortcut& shortcut)
{
    // With an empty name the path would end in a bare ".lnk" or ".ini", a file that belongs to no
    // shortcut.
    if (shortcut.getName().IsEmpty() || !namesStayInFolder(shortcut))
        return false;
    DeviceCode code = DeviceCode::None;
    hal.getDeviceType(code, false);
    const bool menu = shortcut.getLinkPos() == SHORTCUT_MENU_PROGRAMS;
    if (isTotalStation(code))
        return removeFileIfThere(hal, launcherPath(shortcut));
    switch (code) {
    case DeviceCode::Dv71: {
        // Both removals run before their results are combined, so a missing first file does not
        // keep the cold-boot copy from being deleted. Joining the calls directly with && would
        // leave that copy behind.
        const bool first = removeShortcutFile(
                hal, menu ? specialFolder(hal, kSpecialFolderStartMenu) : CString(kDeviceDesktop), shortcut);
        const bool copy = removeShortcutFile(hal, menu ? kColdBootPrograms : kColdBootDesktop, shortcut);
        return first && copy;
    }
    case DeviceCode::Mx71: {
        const bool first = removeShortcutFile(
                hal, menu ? specialFolder(hal, kSpecialFolderStartMenu) : CString(kDeviceDesktop), shortcut);
        // The folder is built exactly as in createDeviceShortcut; a shortcut whose folder name has
        // changed since would not be found here.
        const bool copy = removeShortcutFile(
                hal, menu ? joinPath(kBootPrograms, shortcut.getFolderName()) : CString(kBootDesktop), shortcut);
        return first && copy;
    }
    case DeviceCode::Nvq4:
        removeShortcutFile(hal, specialFolder(hal, kSpecialFolderStartMenu), shortcut);
        return removeShortcutFile(hal, specialFolder(hal, kSpecialFolderPrograms), shortcut);
    default:
        return removeShortcutFile(hal, specialFolder(hal, kSpecialFolderPrograms), shortcut);
    }
}
