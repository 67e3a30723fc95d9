/*
 * Adapts C stdio files to the archive streams; the reader borrows its file, the writer owns it.
 */
#include "HostFileStreams.h"

HostFileReadStream::HostFileReadStream(std::FILE* file) : file_(file)
{
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long size = std::ftell(file_);
        size_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
    std::rewind(file_);
}

bool HostFileReadStream::read(DWORD count, std::uint8_t* buffer, DWORD& delivered)
{
    delivered = static_cast<DWORD>(std::fread(buffer, 1, count, file_));
    return !std::ferror(file_);
}

bool HostFileWriteStream::write(DWORD count, const std::uint8_t* bytes)
{
    return file_ && std::fwrite(bytes, 1, count, file_.get()) == count;
}

bool HostFileWriteStream::close()
{
    if (!file_)
        return true;
    // Ownership is released first so the file is closed once; fclose also reports a failed flush
    // of buffered bytes.
    return std::fclose(file_.release()) == 0;
}
