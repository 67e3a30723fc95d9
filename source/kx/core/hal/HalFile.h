// A file opened through a device access: the handle and a shared reference to the access, so the
// access lives as long as the file is open. Closed when it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/hal/HalInterface.h"

class HalFile {
public:
    HalFile() = default;
    ~HalFile();
    HalFile(const HalFile&) = delete;
    HalFile& operator=(const HalFile&) = delete;

    // Each closes what is open first; true when a handle was obtained. An empty access gives
    // false without a call.
    bool open(const std::shared_ptr<HalInterface>& hal, const CString& path, DWORD flags, bool* created);
    bool openForRead(const std::shared_ptr<HalInterface>& hal, const CString& path);
    bool openForWrite(const std::shared_ptr<HalInterface>& hal, const CString& path);

    bool isOpen() const { return handle_ != HAL_NO_FILE; }
    HalFileHandle handle() const { return handle_; }

    // Bytes read or written, -1 on an error; 0 when closed.
    std::int32_t read(void* buffer, DWORD count);
    std::int32_t write(const void* data, DWORD count);
    // False when closed.
    bool seek(int origin, DWORD distanceLow, LONG distanceHigh, std::uint64_t* newPosition);
    bool rewind(std::uint64_t* newPosition);
    bool seekToEnd(std::uint64_t* newPosition);  // the position is the file size
    // The low 32 bits of the file size; 0 when closed or unknown.
    DWORD getSize();
    // The whole 64-bit size; false when closed or unknown.
    bool getSize64(std::uint64_t& size);
    // The result of closeFile; true when already closed.
    bool close();

private:
    // Closes what is open, keeps the access and opens through `open`.
    template <typename Open> bool openWith(const std::shared_ptr<HalInterface>& hal, Open open);

    HalFileHandle handle_ = HAL_NO_FILE;
    std::shared_ptr<HalInterface> hal_;
};
