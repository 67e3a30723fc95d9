// The texts of the prerequisites page's rows, translated.
#include "source/kx/installer/pages/CPagePrerequisites.h"

#include "source/kx/installer/WizardTexts.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Gives the English wording; deviceRowText() passes the result through xlateText(), so the
// literals stay untranslated here.
const char16_t* deviceFoundText(DeviceCode device)
{
    // The switch works on the plain number. A code without a label, such as 4 or 25, falls to the
    // default text, so the caller gets a valid string for any value.
    switch (static_cast<int>(device)) {
    case 3:
        return u"Orvane DV-11 device found";
    // Three codes share one text, so the row does not tell them apart.
    case 5:
        return u"Orvane DV-71 device found";
    case 6:
        return u"Orvane DV-31 device found";
    case 7:
        return u"Orvane DV-21 device found";
    case 8:
        return u"Orvane DV-41 device found";
    case 9:
        return u"Orvane NVQ-4 device found";
    case 10:
        return u"Orvane Vanta device found";
    case 11:
        return u"Orvane Vanta RTK device found";
    case 12:
        return u"Orvane DV-51 device found";
    case 13:
        return u"Pellor LQD-70 device found";
    case 14:
        return u"Quillon MX device found";
    case 15:
    case 16:
    case 17:
        return u"Orvane/Pellor total station found";
    case 18:
        return u"Generic Windows Mobile 6 device found";
    case 19:
        return u"NDRS QLWB device found";
    case 20:
        return u"Mx71 device found";
    case 21:
    case 22:
        return u"Found a compatible Windows OS version";
    case 23:
        return u"Orvane DV-81 device found";
    case 24:
        return u"NDRS QLWC device found";
    case 26:
        return u"Orvane Q40 device found";
    default:
        // Device code 1 (no device recognised) passes as well: its row keeps this text.
        return u"Running on a valid device";
    }
}

}  // namespace

// State 1 is a pass and 2 a failure. Any other value, 0 included, reads as a check still under
// way.
CString integrityRowText(int state)
{
    switch (state) {
    case 1:
        return xlateText(u"Installer data validated");
    case 2:
        return xlateText(u"Installer data is corrupted");
    default:
        return xlateText(u"Checking data integrity...");
    }
}

// Code 0 means the check is still running, and the observer's failure codes have a case each.
// Whatever is left counts as a pass and shows the device's name, so a new failure code needs its
// own case here or its row will claim that a device was found.
CString deviceRowText(int code, const CString& message, DeviceCode device)
{
    switch (code) {
    case 0:
        return xlateText(u"Checking target platform...");
    case PrerequisiteObserver::kDeviceRequirementFailed:
        // A message that came with the failure is shown as it stands; xlateText() is applied to
        // the fallback alone.
        return message.IsEmpty() ? xlateText(u"Some required components are missing") : message;
    case PrerequisiteObserver::kDeviceTypeUnknown:
        return xlateText(u"Device access error. Controller factory reset may help");
    case PrerequisiteObserver::kPlatformNotSupported:
        return xlateText(u"No valid device found");
    case PrerequisiteObserver::kPcTargetNotAnswering:
        return xlateText(u"Unable to find any device connected to PC");
    case PrerequisiteObserver::kControllerNotAnswering:
        return xlateText(u"Your device is not supported by this installer");
    case PrerequisiteObserver::kOnly32BitDesktops:
        return xlateText(u"The application may be installed only on 32bit OS");
    case PrerequisiteObserver::kOnly64BitDesktops:
        return xlateText(u"The application may be installed only on 64bit OS");
    case PrerequisiteObserver::kSystemTooOld:
        // Here the message is not a sentence but the value for {1}: "Windows 10" gives "Windows 10
        // or later is required". Without it that sentence would have no subject, hence the general
        // text.
        return message.IsEmpty() ? xlateText(u"Your Windows OS version is unsupported")
                                 : translateAndFormat("{1} or later is required", message);
    default:
        // The one place where the device matters; the failure texts above ignore it.
        return xlateText(deviceFoundText(device));
    }
}

// Follows the scheme of integrityRowText(): 1 is good, 2 is bad, anything else is still being
// checked.
CString internetRowText(int state)
{
    switch (state) {
    case 1:
        return xlateText(u"Internet connection available");
    case 2:
        return xlateText(u"No Internet connection");
    default:
        return xlateText(u"Checking Internet connection...");
    }
}

CString updateRowText(int state)
{
    switch (state) {
    case CPagePrerequisites::kUpdateScanning:
        return xlateText(u"Scanning for updates...");
    case CPagePrerequisites::kUpdateUnreachable:
        return xlateText(u"Update server is unreachable");
    case CPagePrerequisites::kUpdateNotFound:
        return xlateText(u"Update bulletin not found");
    case CPagePrerequisites::kUpdateCorrupted:
        return xlateText(u"Update bulletin is corrupted");
    case CPagePrerequisites::kUpdateCancelled:
        return xlateText(u"Operation cancelled by user");
    case CPagePrerequisites::kUpdateCompleted:
        return xlateText(u"Check for updates completed");
    case CPagePrerequisites::kUpdatePartial:
        return xlateText(u"Partial update bulletin");
    case CPagePrerequisites::kUpdateRejected:
        return xlateText(u"Update bulletin rejected");
    // Unlike the other rows, an unlisted state gives an empty text and not a "checking" one.
    default:
        return CString();
    }
}
