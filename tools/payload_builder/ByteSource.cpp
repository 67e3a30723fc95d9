/*
 * Hands out a host file's bytes in order, holding it to the size measured at open, so a size
 * already written to a header stays true.
 */
#include "ByteSource.h"

#include <algorithm>
#include <system_error>

bool FileSource::open(const std::filesystem::path& path, std::string& error)
{
    path_ = path;
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    file_.reset(ec ? nullptr : std::fopen(path.c_str(), "rb"));
    if (!file_) {
        error = "cannot open " + path.string();
        return false;
    }
    done_ = 0;
    return true;
}

bool FileSource::read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error)
{
    // At the end nothing is left to ask for, and 0 bytes count as success.
    const auto ask = static_cast<size_t>(std::min<std::uint64_t>(count, size_ - done_));
    got = ask == 0 ? 0 : std::fread(buffer, 1, ask, file_.get());
    done_ += got;
    if (got == ask)
        return true;
    error = path_.string() + " changed while it was packed";
    return false;
}
