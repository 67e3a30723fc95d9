/*
 * Classifies the display by its width alone and lets that class select sizes and resource ids. The
 * pickers call getScreenType at each use, so a changed screen width changes their answer, while
 * isNonStandardScreen keeps its first result. In the two id pickers a type without a case of its
 * own falls back to the VGA or PPC entry.
 */
#include "source_vk/vkUiUtils/ScreenTypes.h"

#include "platform/os/system/DeviceInfoApi.h"
#include "zellibs/zelutils/log/Log.h"

// The arguments follow the order of the record's fields, not the enum's values, where QVGA is 1
// and PPC Wide 3.
DialogTemplateIds makeDialogTemplateIds(DWORD ppc, DWORD ppcWide, DWORD qvga, DWORD ic)
{
    DialogTemplateIds ids;
    ids.ppc.id = ppc;
    ids.ppcWide.id = ppcWide;
    ids.qvga.id = qvga;
    ids.ic.id = ic;
    return ids;
}

ScreenType getScreenType()
{
    switch (GetSystemMetrics(SM_CXSCREEN)) {
    case 320:
        return SCREEN_QVGA;
    case 480:
    case 600:
        return SCREEN_PPC;
    case 640:
    case 800:
        return SCREEN_PPC_WIDE;
    default:
        DBGCHK("");
        return SCREEN_PPC;
    }
}

bool isVgaClassScreen()
{
    const ScreenType type = getScreenType();
    return type == SCREEN_PPC || type == SCREEN_PPC_WIDE;
}

bool isNonStandardScreen()
{
    static const bool nonStandard = [] {
        // The area ignores orientation, so 240 x 320 counts as standard like 320 x 240, while 800
        // x 480 gives 384000 and does not. The cast makes the multiplication 64 bits wide.
        const long long area = static_cast<long long>(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN);
        return area != 320 * 240 && area != 640 * 480 && area != 1024 * 600;
    }();
    return nonStandard;
}

RECT getFullScreenRect()
{
    return RECT {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

SIZE getScreenSizeOfType(int type)
{
    switch (type) {
    case SCREEN_QVGA:
        return SIZE {320, 240};
    case SCREEN_IC:
        return SIZE {1280, 800};
    case SCREEN_PPC:
    case SCREEN_PPC_WIDE:
        return SIZE {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    default:
        DBGCHK("");
        return SIZE {0, 0};
    }
}

SIZE getScreenSize()
{
    return getScreenSizeOfType(getScreenType());
}

CString getScreenTypeName(int type)
{
    switch (type) {
    case SCREEN_PPC:
        return u"PPC";
    case SCREEN_QVGA:
        return u"QVGA";
    case SCREEN_IC:
        return u"IC";
    case SCREEN_PPC_WIDE:
        return u"PPC Wide";
    default:
        return CString();
    }
}

// A width of 800 takes the vga id here, while getScreenTemplateId gives it the ppcWide template.
DWORD pickForScreenType(const ScreenIdTriple& ids)
{
    switch (getScreenType()) {
    case SCREEN_QVGA:
        return ids.qvga;
    case SCREEN_IC:
        return ids.ic;
    default:
        return ids.vga;
    }
}

DWORD getScreenTemplateId(const DialogTemplateIds& ids)
{
    switch (getScreenType()) {
    case SCREEN_QVGA:
        return ids.qvga.id;
    case SCREEN_IC:
        return ids.ic.id;
    case SCREEN_PPC_WIDE:
        return ids.ppcWide.id;
    default:
        return ids.ppc.id;
    }
}
