/*
 * Adds bytes behind a file's present contents; open has to succeed before write, and close passes
 * on the file's own answer.
 */
#include "source/kx/instlogic/archive/HalFileWriteStream.h"

#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"

bool HalFileWriteStream::open(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    // Reset first, so that a failed opening does not leave the start position of an earlier file.
    start_ = 0;
    if (!file_.open(hal, path, PF_OPEN_EXISTING | PF_WRITE, nullptr)) {
        LogPrintf(u"Archive target %s cannot be opened (error %u)", path.GetString(), hal ? hal->getLastError() : 0u);
        return false;
    }
    if (!file_.seekToEnd(&start_)) {
        LogPrintf(u"Archive target %s: cannot move to its end", path.GetString());
        // Without a known end the file is not kept open, since later writes could land on existing
        // contents.
        file_.close();
        return false;
    }
    return true;
}

bool HalFileWriteStream::write(DWORD count, const std::uint8_t* bytes)
{
    if (count == 0)
        return file_.isOpen();
    const std::int32_t written = file_.write(bytes, count);
    return written >= 0 && static_cast<DWORD>(written) == count;
}

bool HalFileWriteStream::close()
{
    return file_.close();
}
