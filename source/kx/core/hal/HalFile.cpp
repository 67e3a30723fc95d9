/*
 * Forwards file operations to the device access that opened the file, holding the handle and a
 * shared reference to that access side by side. The open calls differ only in the function they
 * hand to openWith, which closes the former file before it stores the new access. Reads, writes,
 * seeks and size queries test isOpen first, so hal_ is dereferenced only while a handle is held.
 */
#include "source/kx/core/hal/HalFile.h"

HalFile::~HalFile()
{
    close();
}

template <typename Open> bool HalFile::openWith(const std::shared_ptr<HalInterface>& hal, Open open)
{
    close();
    if (!hal)
        return false;
    // A failed open keeps this reference without a handle; the next close drops it.
    hal_ = hal;
    handle_ = open(*hal_);
    return isOpen();
}

bool HalFile::open(const std::shared_ptr<HalInterface>& hal, const CString& path, DWORD flags, bool* created)
{
    return openWith(hal, [&](HalInterface& access) { return access.openFileWithFlags(path, flags, created); });
}

bool HalFile::openForRead(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    return openWith(hal, [&](HalInterface& access) { return access.openForRead(path); });
}

bool HalFile::openForWrite(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    return openWith(hal, [&](HalInterface& access) { return access.openForWrite(path); });
}

std::int32_t HalFile::read(void* buffer, DWORD count)
{
    return isOpen() ? hal_->read(handle_, buffer, count) : 0;
}

std::int32_t HalFile::write(const void* data, DWORD count)
{
    return isOpen() ? hal_->write(handle_, data, count) : 0;
}

bool HalFile::seek(int origin, DWORD distanceLow, LONG distanceHigh, std::uint64_t* newPosition)
{
    return isOpen() && hal_->seek(handle_, origin, distanceLow, distanceHigh, newPosition);
}

bool HalFile::rewind(std::uint64_t* newPosition)
{
    return seek(0, 0, 0, newPosition);
}

bool HalFile::seekToEnd(std::uint64_t* newPosition)
{
    return seek(2, 0, 0, newPosition);
}

DWORD HalFile::getSize()
{
    std::uint64_t size = 0;
    if (!getSize64(size))
        return 0;
    // A size of 0x100000005 bytes comes back as 5.
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

bool HalFile::getSize64(std::uint64_t& size)
{
    size = 0;
    return isOpen() && hal_->getOpenFileSize(handle_, size);
}

bool HalFile::close()
{
    if (!isOpen()) {
        hal_.reset();
        return true;
    }
    const bool closed = hal_->closeFile(handle_);
    // Forgotten even when closeFile fails, so a second close does not pass the old handle on
    // again.
    handle_ = HAL_NO_FILE;
    hal_.reset();
    return closed;
}
