// Bytes pulled in order by the builder's encoders: a host file, or a package stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The number of bytes the source delivers in all.
    virtual std::uint64_t size() const = 0;
    // Up to `count` bytes; 0 at the end; false (with `error` set) when the source fails.
    virtual bool read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error) = 0;
};

// A host file, which must keep the size it had when the source was made.
class FileSource : public ByteSource {
public:
    // False with `error` set when the file cannot be opened.
    bool open(const std::filesystem::path& path, std::string& error);

    std::uint64_t size() const override { return size_; }
    bool read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error) override;

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
};
