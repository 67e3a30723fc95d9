// Reads the redistributables' description package: a folder "Redistributables" holding one folder
// per redistributable, named like it, with its "RedistInfo.xml" and its check script "Check.lua"
// (UTF-16). Instead of writing files it fills one record per folder. Any other file stops the
// package; the records read until then stay.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "source/kx/core/model/entries/Redistributable.h"
#include "source/kx/instlogic/archive/PackageTarget.h"

using RedistributableMap = std::map<CString, std::shared_ptr<Redistributable>>;

class RedistInfoReader : public PackageTarget {
public:
    // The map is not owned; records are added to it as their folders come.
    explicit RedistInfoReader(RedistributableMap& records) : records_(records) { }
    ~RedistInfoReader() override;

    bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) override;
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override;
    bool write(DWORD count, const std::uint8_t* bytes) override;
    bool endFile() override;

private:
    enum class OpenFile { None, Description, CheckScript };

    bool readDescription();

    RedistributableMap& records_;
    bool begun_ = false;
    CString currentName_;  // the folder being read; empty before the first
    OpenFile open_ = OpenFile::None;
    std::vector<std::uint8_t> bytes_;
};
