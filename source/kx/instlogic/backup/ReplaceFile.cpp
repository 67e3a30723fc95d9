#include "source/kx/instlogic/backup/ReplaceFile.h"

#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/log/Log.h"

bool replaceFile(HalInterface& hal, const CString& source, const CString& target)
{
    if (hal.moveFileEx(source, target, MOVEFILE_REPLACE_EXISTING))
        return true;
    bool isFolder = false;
    if (hal.exists(target, &isFolder) && !isFolder && hal.deleteFile(target) && hal.moveFile(source, target))
        return true;
    LogPrintf(u"Cannot move %s to %s", source.GetString(), target.GetString());
    return false;
}
