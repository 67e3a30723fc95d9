// The service and debugging switches of the field software, read from "debug_mode.ini" beside the
// program (section "Settings", start-up commands in section "KespStartup"). The painter and the
// colour schemes read noltDemo, the sound player silentMode; the others are carried for the field
// software.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/CString.h"

struct DebugModeSettings {
    bool debugFilePresent = false;  // the file existed when it was first looked for
    bool pp = false;
    bool avgStat = false;
    bool builtinRtkAveraging = false;
    bool switchingScreens = false;
    bool pellorGps = false;
    bool noltDemo = false;
    bool noSmoothing = false;
    double rtk3Pdop = 4.0;
    bool integratedBtm = false;
    std::uint32_t serialPortGps = 0;
    std::uint32_t baudRate = 0;
    std::uint32_t serialPortOptical = 0;
    bool hybrid = false;
    bool drapeMode = false;
    double drapeModeDistance = 0.08;
    bool showVideoInfo = false;
    bool logVideoTime = false;
    std::uint32_t wifiAChannel = 0;
    std::uint32_t wifiASecurity = 0xFFFFFFFFu;
    CString wifiAKey;
    CString wifiBSsid;
    bool wifiBDhcp = true;
    CString wifiBAddress;
    CString wifiBMask;
    std::uint32_t wifiBSecurity = 0;
    CString wifiBKey;
    bool noTiltFilter = false;
    bool adjustSystemTime = true;
    std::uint32_t elcAvgInterval = 0;
    bool enableTiltFunctionality = false;
    bool preventRtcmCt = false;
    bool showBimMenu = false;
    bool showRw900k = false;
    bool showQvPlus = false;
    bool useQvPlus = false;
    CString qvPlusImageFormat;
    CString updateTestServerInfoXml;
    CString updateTestServerUpdateDat;
    std::uint32_t btulDiscoveryTimeout = 0;
    bool showSolanHr = true;
    bool subtleTiltFiltering = false;
    bool disableA1 = false;
    std::int32_t hiddenDebugMode = 0;  // key "Vireo" holds the access word exactly
    CString tsWifiAddress;
    CString tsVideoBluetoothPort;
    CString internalNmeaPort;
    bool pingGga = true;
    bool silentMode = false;
    bool manualRecompute = false;
    bool logElcData = false;
    bool hideBimStation = false;
    bool extendedNetworkLogging = false;
    bool liveVideo = false;
    CString qvPlusClientIp;  // four groups of one to three digits, or empty
    CString qvPlusCameraCalibrationFile;
    std::vector<std::string> startupCommands;  // in the device's default code page
    bool showCloudlaneParameters = false;
    bool showAllRadioPorts = false;
    bool alwaysShowSerialCable = false;
};
