/*
 * Wraps the device access's replacing move so that a failure is logged with both paths and the
 * last error code.
 */
#include "source/kx/instlogic/backup/ReplaceFile.h"

#include "zellibs/zelutils/log/Log.h"

bool replaceFile(HalInterface& hal, const CString& source, const CString& target)
{
    if (hal.moveFileReplacing(source, target))
        return true;
    LogPrintf(u"Cannot move %s to %s (error %u)", source.GetString(), target.GetString(),
              static_cast<unsigned>(hal.getLastError()));
    return false;
}
