// The folder listing of LocalHal: one folder's files and folders through the platform's
// directory walk.
#pragma once

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "zellibs/zelutils/fs/DirectoryIterator.h"

class LocalFindEnumerator : public HalFindEnumerator {
public:
    explicit LocalFindEnumerator(const CString& folder);

    bool next() override;
    void getName(CString& name) override;
    std::uint64_t getSize() override;
    bool isDirectory() override;
    bool isLink() override;

private:
    DirectoryIterator iterator_;
    CString name_;
    WIN32_FIND_DATAW entry_ {};
};
