#include "source/kx/installer/TaskbarFuncs.h"

#include "zellibs/zelutils/log/Log.h"

void switchOffTaskbarTopmost()
{
    // No window of another program is visible to the installer here, so there is no task bar.
    LogPrintf(u"Task bar not found: its always-on-top setting stays");
}
