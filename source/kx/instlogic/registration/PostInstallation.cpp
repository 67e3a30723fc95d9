#include "source/kx/instlogic/registration/PostInstallation.h"

#include <array>
#include <cstring>

#include "platform/base/Utf8.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/registration/InstallerConfigFile.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

const CString kGwe = u"System\\GWE";

bool writeFileWhole(const CString& path, const std::vector<BYTE>& bytes)
{
    if (replaceWholeFile(path, bytes.data(), bytes.size()))
        return true;
    LogPrintf(u"%s was not written", path.GetString());
    return false;
}

bool makeInstallFolder(DeviceServices& device, const FolderServices& folders, CString& folder)
{
    folder = folders.getTargetInstallFolder();
    if (createDirectoryRec(*device.getHalOut(), folder))
        return true;
    LogPrintf(u"Installation folder %s cannot be made", folder.GetString());
    return false;
}

}  // namespace

VersionNumber highestKnownVersion(const FeatureServices& features)
{
    VersionNumber version = features.getInstallData()->getProperties().getRevisionNumber();
    if (const auto& log = features.getInstalledLog(); log && compareVersions(log->getRevisionNumber(), version) > 0)
        version = log->getRevisionNumber();
    return version;
}

bool writeInstalledLogFor(InstallerServices& run)
{
    const int mode = run.getWizardMode();
    if (mode == WIZARD_MODE_REPAIR_BROKEN || mode == WIZARD_MODE_REPAIR)
        return true;
    const auto& log = run.getInstalledLog();
    if (!log) {
        LogPrintf(u"InstalledLog.xml: no installed log");
        return false;
    }
    const InstallData& project = *run.getInstallData();
    log->setDefaultVersions();
    log->setDailyBuild(run.isDailyBuild());
    log->setRevisionNumber(highestKnownVersion(run));
    log->setProgramName(project.getProperties().getProgramName());
    log->setProgramVersion(project.getProperties().getProgramVersion());
    log->setInstalledForAllUsers(run.isForAllUsers());
    log->setTargetDir(run.getPathContext().getBaseFolder());
    log->setLanguage(run.getLanguageId(), run.getLanguageName());
    VariableTable::copyPersistent(project, *log);
    CString folder;
    if (!makeInstallFolder(run, run, folder))
        return false;
    // The installed files are written without a flush each; the log names them only once they
    // are on disk. The same flush puts "Finish.due", written just before without a sync of its
    // own, on disk ahead of the log. A failed flush is logged and does not stop the run.
    flushFileSystemOf(folder);
    const CString path = joinPath(folder, u"InstalledLog.xml");
    // Replaced through a synced temporary file: a log torn by a power loss would leave the product
    // installed but unknown to every later run (no maintenance, no removal).
    if (writeInstalledLogFile(*log, path))
        return true;
    LogPrintf(u"%s was not written", path.GetString());
    return false;
}

bool writeProjectDataFor(DeviceServices& device, FolderServices& folders, FeatureServices& features)
{
    InstallData& project = *features.getInstallData();
    project.getProperties().setRevisionNumber(highestKnownVersion(features));
    std::vector<BYTE> bytes;
    WriteInstallDataXml(project, bytes, true);
    CString folder;
    if (!makeInstallFolder(device, folders, folder))
        return false;
    const CString path = joinPath(folder, u"data.xml");
    std::vector<std::uint8_t> present;
    if (readWholeFile(device.getHalOut(), present, path) && present == bytes)
        return true;
    // Synced before it replaces the old file: the maintenance runs take the project from it, and a
    // torn one would leave them without the product's features.
    return writeFileWhole(path, bytes);
}

namespace {

void raiseToTwenty(HalInterface& hal, const CString& name)
{
    DWORD value = 0;
    if (readRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, name, value) && value < 20)
        writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, name, 20);
}

// The Windows Mobile release from the build string: 61 or 65, 0 for anything else.
int mobileRelease(HalInterface& hal)
{
    DWORD major = 0, minor = 0, third = 0;
    BYTE server = 0;
    if (!hal.getOSVersion(major, minor, third, server) || major != 5 || minor != 2)
        return 0;
    CString aku;
    if (!readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, u"System\\Versions", HAL_REG_VIEW_DEFAULT, u"Aku", aku) ||
        aku.GetLength() < 2)
        return 0;
    return aku[1] == u'1' ? 61 : aku[1] == u'5' ? 65 : 0;
}

// The installer's colour set in the device's system colours, written back only when it changes
// something.
void applySystemColours(HalInterface& hal, bool dv71)
{
    HalRegKey key = 0;
    if (!hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, 1, key))
        return;
    std::array<BYTE, 256> colours {};
    DWORD type = 0, size = colours.size();
    if (hal.regQueryValue(key, u"SysColor", type, colours.data(), size) && type == REG_BINARY && size >= 116) {
        const std::pair<int, DWORD> wanted[] = {
                {0, 0x808080}, {15, 0x808080}, {13, 0x0A92DF}, {14, 0xFFFFFF}, {17, dv71 ? 0x808080u : 0xC0C0C0u},
                {8, 0x515151}};
        bool changed = false;
        for (const auto& [index, colour] : wanted) {
            BYTE* entry = colours.data() + index * 4;
            const BYTE bytes[4] = {BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16), BYTE(colour >> 24)};
            if (std::memcmp(entry, bytes, 4) != 0) {
                std::memcpy(entry, bytes, 4);
                changed = true;
            }
        }
        if (changed && !hal.regSetValue(key, u"SysColor", REG_BINARY, colours.data(), size))
            LogPrintf(u"SysColor was not written");
    }
    hal.regCloseKey(key);
}

}  // namespace

void applyDisplaySettings(HalInterface& hal)
{
    DeviceCode code {};
    if (hal.getDeviceType(code, false) != DetectionResult::DeviceConnected || code == DeviceCode::TsOnboard ||
        code == DeviceCode::TsVr500k || code == DeviceCode::TsTsheron)
        return;
    bool empty = true;
    if (!hal.regKeyIsEmpty(HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, empty) || empty)
        return;
    if (code == DeviceCode::Dv71) {
        DWORD animate = 0;
        if (readRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, u"Animate", animate) &&
            animate != 0)
            writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kGwe, HAL_REG_VIEW_DEFAULT, u"Animate", 0);
    } else {
        if (mobileRelease(hal) == 0)
            return;
        raiseToTwenty(hal, u"cxVScr");
        raiseToTwenty(hal, u"cyHScr");
    }
    applySystemColours(hal, code == DeviceCode::Dv71);
}

void buildInstallPathXml(const CString& installFolder, std::vector<BYTE>& bytes)
{
    bytes.clear();
    MemoryStream stream(bytes, false);
    XmlWriter writer(stream, true);
    writer.startElement("data");
    writer.startElement("Path");
    writer.writeText(joinPath(installFolder, u"Setup.exe").GetString());
    writer.endElement("Path");
    writer.endElement("data");
}

bool installSystemCab(DeviceServices& device, FolderServices& folders, PayloadArchive& archive, HalInterface& hal)
{
    DeviceCode code {};
    const bool wm6 = hal.getDeviceType(code, false) == DetectionResult::DeviceConnected &&
                     deviceCodeToPlatformId(code) == PLATFORM_WM6;
    const CString entry = wm6 ? u"SignedCabInstallationFile" : u"CabInstallationFile";
    if (archive.findEntry(entry) < 0)
        return false;
    CString folder;
    if (!makeInstallFolder(device, folders, folder))
        return false;
    CString path = joinPath(folder, u"TarvenInstaller.cab");
    std::vector<std::uint8_t> bytes;
    if (!archive.extractToBuffer(entry, bytes) || !writeFileWhole(path, bytes))
        return false;
    path.Replace(u'/', u'\\');
    PROCESS_INFORMATION info {};
    if (!hal.createProcess(u"wceload.exe", u"/noui " + path, 0x20000, info)) {
        LogPrintf(u"wceload.exe could not be started for %s (error %u)", path.GetString(), hal.getLastError());
        return false;
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return true;
}

void finishInstallationFor(InstallerServices& run, PayloadArchive& archive, HalInterface& hal)
{
    const int mode = run.getWizardMode();
    std::vector<CString> unused;
    if (mode != WIZARD_MODE_NEW_INSTALL && mode != WIZARD_MODE_CHANGE_DEVICE_INSTALL) {
        if (!readDueRecord(run, kFinishDue, unused))
            return;
        LogPrintf(u"The end of an interrupted installation is done now");
    }
    if (!run.isDesktopTarget())
        applyDisplaySettings(hal);
    const CString destination = run.getPathContext().getBaseFolder();
    if (run.getLanguageId() != 0) {
        InstallerConfigFile config;
        config.setLanguage(run.getLanguageId());
        config.setTheme(run.getInstallData()->getProperties().getBackgroundTheme());
        // Synced by its replacement: a torn file would cost later runs the chosen language.
        config.save(joinPath(destination, u"_config.xml"));
    }
    std::vector<BYTE> bytes;
    buildInstallPathXml(run.getTargetInstallFolder(), bytes);
    // Synced by its replacement: the device finds the installed setup program through this file,
    // and a torn one would hide it.
    writeFileWhole(joinPath(destination, u"_install.xml"), bytes);
    if (!run.isDesktopTarget())
        installSystemCab(run, run, archive, hal);
    clearDueRecord(run, kFinishDue);
}

const CString kRegistrationDue = u"Registration.due";
const CString kFinishDue = u"Finish.due";

namespace {

// A record is a plain file; a folder under its name (or a link to one) is none of ours, names
// nothing, and would be found by every run: it goes, with what is in it. A link goes by itself,
// as does an empty folder, before anything is walked. False when it stays.
bool removeFolderUnderRecordName(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    bool removed = hal->removeDirectory(path);
    if (!removed && hal->getLastError() == ERROR_DIR_NOT_EMPTY) {
        deleteTree(hal, path, nullptr);
        removed = hal->removeDirectory(path);
    }
    if (removed)
        LogPrintf(u"%s is a folder, not a record: removed", path.GetString());
    else
        LogPrintf(u"%s is a folder, not a record, and stays (error %u)", path.GetString(),
                  static_cast<unsigned>(hal->getLastError()));
    return removed;
}

// What stands under a record's name: nothing, a plain file, or a folder that was removed now.
bool isRecordFile(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    bool isFolder = false;
    if (!hal->exists(path, &isFolder))
        return false;
    if (isFolder)
        removeFolderUnderRecordName(hal, path);
    return !isFolder;
}

}  // namespace

bool writeDueRecord(DeviceServices& device, FolderServices& folders, const CString& name,
                    const std::vector<CString>& lines)
{
    std::string text;
    for (const CString& line : lines) {
        std::string utf8;
        if (!platform::utf16ToUtf8(std::u16string_view(line.GetString()), utf8))
            continue;
        text += utf8;
        text += '\n';
    }
    CString folder;
    if (!makeInstallFolder(device, folders, folder))
        return false;
    const CString path = joinPath(folder, name);
    isRecordFile(device.getHalOut(), path);
    if (!text.empty())
        return writeFileWhole(path, std::vector<BYTE>(text.begin(), text.end()));
    // A record without lines is its name alone, made in one step: a power loss cannot tear it,
    // and it needs no sync of its own, as the caller flushes the file system before anything that
    // relies on it.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && CloseHandle(file))
        return true;
    LogPrintf(u"%s was not written (error %u)", path.GetString(), static_cast<unsigned>(GetLastError()));
    return false;
}

bool readDueRecord(DeviceServices& device, FolderServices& folders, const CString& name, std::vector<CString>& lines)
{
    lines.clear();
    const CString path = joinPath(folders.getTargetInstallFolder(), name);
    const auto& hal = device.getHalOut();
    if (!hal || !isRecordFile(hal, path))
        return false;
    // A record names a project's features: anything larger is not one of ours, and names nothing.
    constexpr std::uint64_t kMostBytes = 64 * 1024;
    std::vector<std::string> texts;
    if (!readTextLines(hal, path, kMostBytes, texts)) {
        LogPrintf(u"%s cannot be read", path.GetString());
        return true;
    }
    for (const std::string& text : texts) {
        std::u16string line;
        if (!text.empty() && platform::utf8ToUtf16(std::string_view(text), line))
            lines.emplace_back(line);
    }
    return true;
}

void clearDueRecord(DeviceServices& device, FolderServices& folders, const CString& name)
{
    const CString path = joinPath(folders.getTargetInstallFolder(), name);
    const auto& hal = device.getHalOut();
    if (hal && hal->exists(path, nullptr) && !hal->deleteFile(path))
        LogPrintf(u"%s was not removed", path.GetString());
}
