// The smallest device program with a version resource: headers, one section ".rsrc" at file
// offset 0x200 (RVA 0x1000) holding the resource tree type 16 / id 1 / language 0x409 and the
// version block with its fixed record (file version 1.2.3.4).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/system/VersionApi.h"

class TinyImage {
public:
    static constexpr size_t kPe = 0x40, kOptional = kPe + 24, kSections = kOptional + 224;
    static constexpr size_t kRsrc = 0x200, kDataEntry = kRsrc + 72, kBlock = kRsrc + 88;
    static constexpr uint16_t kBlockLength = 92;

    TinyImage() : bytes(kBlock + kBlockLength, 0)
    {
        put16(0, 0x5A4D);
        put32(0x3C, kPe);
        put32(kPe, 0x00004550);
        put16(kPe + 6, 1);     // sections
        put16(kPe + 20, 224);  // optional header size
        put16(kOptional, 0x10B);
        put32(kOptional + 92, 16);              // data directories
        put32(kOptional + 96 + 2 * 8, 0x1000);  // resources
        put32(kOptional + 96 + 2 * 8 + 4, 88 + kBlockLength);
        std::memcpy(&bytes[kSections], ".rsrc", 5);
        put32(kSections + 8, 0x200);    // virtual size
        put32(kSections + 12, 0x1000);  // virtual address
        put32(kSections + 16, 0x200);   // raw size
        put32(kSections + 20, kRsrc);   // raw offset
        directory(kRsrc, 16, 0x80000000u | 24);
        directory(kRsrc + 24, 1, 0x80000000u | 48);
        directory(kRsrc + 48, 0x409, 72);
        put32(kDataEntry, 0x1000 + 88);
        put32(kDataEntry + 4, kBlockLength);
        put16(kBlock, kBlockLength);
        put16(kBlock + 2, sizeof(VS_FIXEDFILEINFO));
        std::memcpy(&bytes[kBlock + 6], u"VS_VERSION_INFO", 32);
        put32(kBlock + 40, 0xFEEF04BDu);
        put32(kBlock + 48, 0x00010002u);
        put32(kBlock + 52, 0x00030004u);
    }

    void put16(size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void put32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;

private:
    void directory(size_t at, uint32_t id, uint32_t target)
    {
        put16(at + 14, 1);
        put32(at + 16, id);
        put32(at + 20, target);
    }
};
