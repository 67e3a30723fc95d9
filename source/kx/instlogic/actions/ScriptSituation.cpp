/*
 * Condenses the run's target, wizard mode and installed version into bit masks, and judges or
 * converts short texts. The functions share no state and do not call each other. Both masks are
 * computed from the run at each call, so a caller sees a change of target or mode only by asking
 * again.
 */
#include "source/kx/instlogic/actions/ScriptSituation.h"

#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/services/InstallerServices.h"

namespace {

constexpr PlatformId kFirstUndetectedPlatform = 9;

}  // namespace

PlatformMask targetPlatformMask(const InstallerServices& run)
{
    const PlatformId target = run.getTargetPlatform();
    // Ids 0 to 8 give their own bit; a negative id or 9 and above falls through to the configured
    // platforms.
    if (target >= 0 && target < kFirstUndetectedPlatform)
        return platformMaskFromId(target);
    return run.getInstallerInfo().targetPlatformMask &
           run.getInstallData()->getProperties().getAvailablePlatformsMask();
}

std::uint32_t situationBits(const InstallerServices& run)
{
    std::uint32_t bits = 0;
    switch (run.getWizardMode()) {
    case WIZARD_MODE_NEW_INSTALL:
    case WIZARD_MODE_CHANGE_DEVICE_INSTALL:
        bits = 1;
        break;
    case WIZARD_MODE_UNINSTALL:
        bits = 2;
        break;
    case WIZARD_MODE_UPDATE:
    case WIZARD_MODE_ADD_REMOVE:
    case WIZARD_MODE_CHANGE:
    case WIZARD_MODE_REPAIR_BROKEN:
    case WIZARD_MODE_REPAIR:
        bits = 4;
        break;
    default:
        break;
    }
    // Added to the mode's bit, so an update over a differing version gives 4 + 8 = 12.
    if (run.getInstalledVersionOrder() != 0)
        bits |= 8;
    return bits;
}

bool isPlainFolderName(const CString& name)
{
    const std::u16string& text = name.str();
    if (text.empty() || text == u"." || text.find(u"..") != std::u16string::npos)
        return false;
    for (char16_t c : text) {
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20)
            return false;
    }
    return true;
}

int parseScriptInteger(const CString& text)
{
    const std::u16string& s = text.str();
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    // Unsigned arithmetic wraps where int would overflow: "4294967297" gives 1, and "-5x" gives 0
    // - 5, read back as -5.
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(s[i] - u'0');
    return static_cast<int>(negative ? 0u - value : value);
}
