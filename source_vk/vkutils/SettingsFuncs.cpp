/*
 * Loads the debug switches of an ini file into a DebugModeSettings and hands out one copy of them
 * for the whole process. The loader parses the file into a section map, fills the switches from
 * the "Settings" section, blanks a client address of the wrong shape, and then collects the
 * numbered commands of "KespStartup". The address check works on the value the switch pass has
 * just stored, so it has to run after it. When the file does not load, only the flag for its
 * presence is set and everything else stays as the caller passed it.
 */
#include "source_vk/vkutils/SettingsFuncs.h"

#include <regex>

#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/ini/IniFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

const WCHAR kDebugSettingsSection[] = u"Settings";
// The value of "Vireo" that turns the hidden debug mode on.
const WCHAR kHiddenDebugAccess[] = u"Tamber";

// Two passes: the first asks for the byte count, the second fills a buffer of that size. A failure
// in either gives an empty string, which readStartupCommands takes as the end of its list.
std::string toDefaultCodePageText(const CString& text)
{
    const int bytes = wideToMultiByteLength(text, text.GetLength(), CP_ACP);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    const int written = wideToMultiByte(out.data(), bytes, text, text.GetLength(), CP_ACP);
    // Cuts the NUL bytes the buffer was filled with beyond what was really written.
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

// Every field is assigned, even for a missing key, so the fallbacks given here replace whatever
// the structure held. A default changed only in the structure would show only when no file loads.
void readDebugSwitches(const IniSectionMap& ini, DebugModeSettings& s)
{
    const auto flag = [&ini](const WCHAR* key, bool fallback) {
        return IniSectionMap::getBool(ini, kDebugSettingsSection, key, fallback);
    };
    const auto number = [&ini](const WCHAR* key, std::uint32_t fallback) {
        return IniSectionMap::getUInt(ini, kDebugSettingsSection, key, fallback);
    };
    // Texts fall back to empty, so a missing key and an empty value look the same to readers.
    const auto text = [&ini](const WCHAR* key) {
        return IniSectionMap::getStringOrDefault(ini, kDebugSettingsSection, key, CString());
    };
    s.pp = flag(u"PP", false);
    s.avgStat = flag(u"AvgStat", false);
    s.builtinRtkAveraging = flag(u"BuiltinRtkAveraging", false);
    s.switchingScreens = flag(u"SwitchingScreens", false);
    s.pellorGps = flag(u"PellorGps", false);
    s.noltDemo = flag(u"NoltDemo", false);
    s.noSmoothing = flag(u"NoSmoothing", false);
    s.rtk3Pdop = IniSectionMap::getDouble(ini, kDebugSettingsSection, u"Rtk3PDOP", 4.0);
    s.integratedBtm = flag(u"IntegratedBTM", false);
    s.serialPortGps = number(u"SerialPortGps", 0);
    s.baudRate = number(u"BaudRate", 0);
    s.serialPortOptical = number(u"SerialPortOptical", 0);
    s.hybrid = flag(u"Hybrid", false);
    s.drapeMode = flag(u"DrapeMode", false);
    s.drapeModeDistance = IniSectionMap::getDouble(ini, kDebugSettingsSection, u"DrapeMode.distance", 0.08);
    s.showVideoInfo = flag(u"ShowVideoInfo", false);
    s.logVideoTime = flag(u"LogVideoTime", false);
    s.wifiAChannel = number(u"Valmora.WiFi.A.channel", 0);
    // All bits set keeps a missing key apart from a stored 0; the B network's security below falls
    // back to plain 0.
    s.wifiASecurity = number(u"Valmora.WiFi.A.security", 0xFFFFFFFFu);
    s.wifiAKey = text(u"Valmora.WiFi.A.key");
    s.wifiBSsid = text(u"Valmora.WiFi.B.ssid");
    s.wifiBDhcp = flag(u"Valmora.WiFi.B.dhcp", true);
    s.wifiBAddress = text(u"Valmora.WiFi.B.address");
    s.wifiBMask = text(u"Valmora.WiFi.B.mask");
    s.wifiBSecurity = number(u"Valmora.WiFi.B.security", 0);
    s.wifiBKey = text(u"Valmora.WiFi.B.key");
    s.noTiltFilter = flag(u"NoTiltFilter", false);
    s.adjustSystemTime = flag(u"AdjustSystemTime", true);
    s.elcAvgInterval = number(u"ElcAvgInterval", 0);
    s.enableTiltFunctionality = flag(u"EnableTiltFunctionality", false);
    s.preventRtcmCt = flag(u"PreventRtcmCt", false);
    s.showBimMenu = flag(u"ShowBIMMenu", false);
    s.showRw900k = flag(u"ShowRW900k", false);
    s.showQvPlus = flag(u"ShowQV+", false);
    s.useQvPlus = flag(u"UseQV+", false);
    s.qvPlusImageFormat = text(u"QV+ImageFmt");
    s.updateTestServerInfoXml = text(u"UpdateTestServerInfoXml");
    s.updateTestServerUpdateDat = text(u"UpdateTestServerUpdateDat");
    s.btulDiscoveryTimeout = number(u"BtulDiscoveryTimeout", 0);
    s.showSolanHr = flag(u"ShowSolanHR", true);
    s.subtleTiltFiltering = flag(u"SubtleTiltFiltering", false);
    s.disableA1 = flag(u"disableA1", false);
    // Any other value, like a missing key, gives 0.
    s.hiddenDebugMode = text(u"Vireo") == kHiddenDebugAccess ? 1 : 0;
    s.tsWifiAddress = text(u"TsWiFiAddress");
    s.tsVideoBluetoothPort = text(u"TsVideoBluetoothPort");
    s.internalNmeaPort = text(u"InternalNmeaPort");
    s.pingGga = flag(u"pingGGA", true);
    s.silentMode = flag(u"SilentMode", false);
    s.manualRecompute = flag(u"ManualRecompute", false);
    s.logElcData = flag(u"LogELCData", false);
    s.hideBimStation = flag(u"HideBimStation", false);
    s.extendedNetworkLogging = flag(u"ExtendedNetworkLogging", false);
    s.liveVideo = flag(u"LiveVideo", false);
    s.qvPlusClientIp = text(u"QV+ClientIp");
    s.qvPlusCameraCalibrationFile = text(u"Qv+CameraCalibrationFile");
    s.showCloudlaneParameters = flag(u"ShowCloudlaneParameters", false);
    s.showAllRadioPorts = flag(u"ShowAllRadioPorts", false);
    s.alwaysShowSerialCable = flag(u"AlwaysShowSerialCable", false);
}

// Only the shape of an IPv4 address is checked: four groups of one to three digits.
void checkClientAddress(CString& address)
{
    if (address.IsEmpty())
        return;
    static const std::regex shape(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
    if (!std::regex_match(toUtf8(address), shape)) {
        DBGCHK("Invalid client IP format");
        address.Empty();
    }
}

// Reads the keys "0", "1", "2" and so on until the first one that is missing or empty: with 0, 1
// and 3 in the file, only two commands are taken. New commands go behind those the vector already
// holds.
void readStartupCommands(const IniSectionMap& ini, std::vector<std::string>& commands)
{
    for (int i = 0;; ++i) {
        const std::string command = toDefaultCodePageText(
                IniSectionMap::getStringOrDefault(ini, u"KespStartup", intToString(i), CString()));
        if (command.empty())
            break;
        commands.push_back(command);
    }
}

}  // namespace

void loadDebugModeSettings(const CString& path, DebugModeSettings& settings)
{
    // Recorded before the load, so a file that exists but cannot be read still counts as present,
    // with the other settings at their defaults.
    settings.debugFilePresent = pathExists(path);
    IniSectionMap ini;
    if (!loadIniFile(path, ini, nullptr))
        return;
    readDebugSwitches(ini, settings);
    checkClientAddress(settings.qvPlusClientIp);
    readStartupCommands(ini, settings.startupCommands);
}

const DebugModeSettings& GetDebugModeSettings()
{
    // The language runs this initialiser once, even when several threads arrive together, and the
    // reference stays valid until the process ends.
    static const DebugModeSettings settings = [] {
        DebugModeSettings loaded;
        // Has to be a named object: it then lives until the lambda returns and spans the load,
        // while an unnamed temporary would be gone before the next statement.
        const platform::HostFolderAccess ownFiles;  // read beside the program
        loadDebugModeSettings(AppFolders::instance().getModuleFolder() + u"/debug_mode.ini", loaded);
        return loaded;
    }();
    return settings;
}
