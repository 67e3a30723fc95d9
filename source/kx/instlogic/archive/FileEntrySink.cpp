/*
 * Passes decoded bytes straight on to a file: open must succeed first, since write refuses while
 * the file is closed, and end closes it.
 */
#include "source/kx/instlogic/archive/FileEntrySink.h"

#include "zellibs/zelutils/log/Log.h"

bool FileEntrySink::open(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    if (file_.openForWrite(hal, path))
        return true;
    LogPrintf(u"Entry target %s cannot be created (error %u)", path.GetString(), hal ? hal->getLastError() : 0u);
    return false;
}

void FileEntrySink::begin(std::uint64_t) { }

bool FileEntrySink::write(DWORD count, const std::uint8_t* bytes)
{
    if (!file_.isOpen())
        return false;
    // An empty chunk succeeds without reaching the file, as a decoding step may produce no bytes.
    if (count == 0)
        return true;
    const std::int32_t written = file_.write(bytes, count);
    // The sign is tested before the cast, as a negative result would turn into a huge count; a
    // short write fails too.
    if (written >= 0 && static_cast<DWORD>(written) == count)
        return true;
    LogPrintf(u"Entry target: %u bytes could not be written", count);
    return false;
}

bool FileEntrySink::end()
{
    file_.close();
    return false;
}
