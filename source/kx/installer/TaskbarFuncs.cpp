#include "source/kx/installer/TaskbarFuncs.h"

#include "zellibs/zelutils/log/Log.h"

void switchOffTaskbarTopmost()
{
    LogPrintf(u"Task bar not found: its always-on-top setting stays");
}

bool findTaskbarPropertiesPage(HWND, HWND& dialog, HWND& page)
{
    dialog = nullptr;
    page = nullptr;
    return false;
}
