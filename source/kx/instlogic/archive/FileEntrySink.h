// An entry decoded into a file through a device access.
#pragma once

#include <memory>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/archive/EntrySink.h"

class FileEntrySink : public EntrySink {
public:
    // Creates or truncates the file; true when it is open.
    bool open(const std::shared_ptr<HalInterface>& hal, const CString& path);

    void begin(std::uint64_t size) override;
    // True when the file is open and took all the bytes.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // Closes the file and answers false, whatever the close did: a stored copy into a file sink
    // therefore reports failure, and its one caller does not rely on the result.
    bool end() override;

private:
    HalFile file_;
};
