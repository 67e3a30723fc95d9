// The screen types of the devices the toolkit runs on, and the per-screen records from which every
// dialog, bitmap and metric of the toolkit is picked.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Fixed values: the toolkit's records are indexed by them.
enum ScreenType : int {
    SCREEN_PPC = 0,       // 480 or 600 pixels wide
    SCREEN_QVGA = 1,      // 320 pixels wide
    SCREEN_IC = 2,        // never detected; every record keeps a slot for it
    SCREEN_PPC_WIDE = 3,  // 640 or 800 pixels wide
};

// The dialog templates of one dialog class, one per screen type. Each id follows a marker word
// that is always 1.
struct DialogTemplateIds {
    struct Entry {
        DWORD marker = 1;
        DWORD id = 0;
    };
    Entry ppc;
    Entry ppcWide;
    Entry qvga;
    Entry ic;
};
DialogTemplateIds makeDialogTemplateIds(DWORD ppc, DWORD ppcWide, DWORD qvga, DWORD ic);

// Resource ids that differ only by size class.
struct ScreenIdTriple {
    DWORD qvga = 0;
    DWORD vga = 0;  // PPC and PPC Wide
    DWORD ic = 0;
};

// From the screen width, read at every call: 320 QVGA, 480 and 600 PPC, 640 and 800 PPC Wide; any
// other width is reported and taken as PPC.
ScreenType getScreenType();
bool isVgaClassScreen();  // PPC and PPC Wide
// True unless the screen's area is 320 x 240, 640 x 480 or 1024 x 600 pixels. Decided at the
// first call and kept for the process: a later change of resolution is not seen.
bool isNonStandardScreen();
RECT getFullScreenRect();
// QVGA 320 x 240, IC 1280 x 800, PPC and PPC Wide the real screen; an unknown type is reported
// and gives 0 x 0.
SIZE getScreenSizeOfType(int type);
SIZE getScreenSize();
// "PPC", "QVGA", "IC", "PPC Wide"; empty for an unknown type.
CString getScreenTypeName(int type);
DWORD pickForScreenType(const ScreenIdTriple& ids);
DWORD getScreenTemplateId(const DialogTemplateIds& ids);
