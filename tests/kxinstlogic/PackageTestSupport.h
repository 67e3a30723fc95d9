// What the package stream tests share: a writer of package streams byte by byte (so that a test
// can forge any field), and targets for the sink: one that writes device files through the device
// access, with refusals on demand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "source/kx/instlogic/archive/PackageTarget.h"

// A package stream: header items appended in order, then the data of the records.
class StreamWriter {
public:
    StreamWriter& version(std::uint32_t value)
    {
        storeLe32(header_.data() + 8, value);
        return *this;
    }
    StreamWriter& folder(const std::u16string& name, std::uint32_t children, std::uint32_t flags = 0)
    {
        appendLe32(header_, 2);
        appendName(name);
        appendLe32(header_, flags);
        appendLe32(header_, children);
        appendLe32(header_, 0);
        return *this;
    }
    // A non-empty `extension` goes into one extension block of tag 7.
    StreamWriter& file(const std::u16string& name, const std::string& bytes, std::uint32_t flags = 0,
                       std::uint64_t time = 0, std::uint64_t fileVersion = 0, const std::string& extension = {})
    {
        appendLe32(header_, 1);
        appendName(name);
        appendLe32(header_, flags);
        appendLe64(header_, bytes.size());
        appendLe64(header_, time);
        appendLe64(header_, fileVersion);
        if (!extension.empty()) {
            appendLe32(header_, 7);
            appendLe32(header_, static_cast<std::uint32_t>(extension.size()));
            header_.insert(header_.end(), extension.begin(), extension.end());
        }
        appendLe32(header_, 0);
        data_ += bytes;
        return *this;
    }
    StreamWriter& record(std::uint32_t type, const std::string& bytes)
    {
        appendLe32(header_, type);
        appendLe64(header_, bytes.size());
        data_ += bytes;
        return *this;
    }
    StreamWriter& raw32(std::uint32_t value)
    {
        appendLe32(header_, value);
        return *this;
    }
    // The header with its length and an end item, then the data; `lengthDelta` forges the length.
    std::string finish(std::int64_t lengthDelta = 0) const
    {
        std::vector<std::uint8_t> header = header_;
        appendLe32(header, 0);
        storeLe64(header.data(), static_cast<std::uint64_t>(static_cast<std::int64_t>(header.size()) + lengthDelta));
        return std::string(header.begin(), header.end()) + data_;
    }

private:
    void appendName(const std::u16string& name)
    {
        appendLe16(header_, static_cast<std::uint16_t>(name.size()));
        for (char16_t unit : name)
            appendLe16(header_, static_cast<std::uint16_t>(unit));
    }

    std::vector<std::uint8_t> header_ = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0};
    std::string data_;
};

// Writes what the sink unpacks to device files through the device access, and logs each call.
// With `mapTokens` the device path comes from the entry's place in the tree, its top-level token
// standing for a folder of the same name (without brackets) under `base`; otherwise the sink's
// path is used as it is.
class DevicePackageTarget : public PackageTarget {
public:
    DevicePackageTarget(LocalHal& hal, const CString& base, bool mapTokens)
        : hal_(hal), base_(base), map_(mapTokens) { }
    ~DevicePackageTarget() override { closeOpenFile(); }

    bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) override
    {
        calls.push_back("folder " + text(path));
        const CString device = devicePath(*node, path);
        bool isFolder = false;
        return !failFolder && ((hal_.exists(device, &isFolder) && isFolder) || hal_.createDirectory(device));
    }
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override
    {
        calls.push_back("file " + text(path));
        if (failCreate)
            return false;
        file_ = hal_.openForWrite(devicePath(*node, path));
        return file_ != HAL_NO_FILE;
    }
    bool write(DWORD count, const std::uint8_t* bytes) override
    {
        // A refused write closes the file, as a full card would leave it.
        if (failWriteAfter >= 0 && written_ + count > static_cast<std::uint64_t>(failWriteAfter)) {
            closeOpenFile();
            return false;
        }
        written_ += count;
        return hal_.write(file_, bytes, count) == static_cast<std::int32_t>(count);
    }
    bool endFile() override { return closeOpenFile() && !failEnd; }
    // The bytes of every file that were written.
    std::uint64_t accepted() const { return written_; }

    // The device path the target writes for an entry.
    CString devicePath(const FileEntryBase& node, const CString& path) const
    {
        if (!map_)
            return path;
        std::u16string item = getItemPath(node).str();  // "<TOKEN>/below"
        const size_t close = item.find(u'>');
        std::u16string mapped = base_.str() + u"\\" + item.substr(1, close - 1) + item.substr(close + 1);
        for (char16_t& c : mapped)
            c = c == u'/' ? u'\\' : c;
        return CString(mapped);
    }

    std::vector<std::string> calls;
    bool failFolder = false;
    bool failCreate = false;
    bool failEnd = false;
    std::int64_t failWriteAfter = -1;  // total bytes after which writes fail

private:
    static std::string text(const CString& path)
    {
        std::string out;
        for (char16_t c : path.str())
            out += static_cast<char>(c);
        return out;
    }
    bool closeOpenFile()
    {
        if (file_ == HAL_NO_FILE)
            return false;
        const bool closed = hal_.closeFile(file_);
        file_ = HAL_NO_FILE;
        return closed;
    }

    LocalHal& hal_;
    CString base_;
    bool map_;
    HalFileHandle file_ = HAL_NO_FILE;
    std::uint64_t written_ = 0;
};
