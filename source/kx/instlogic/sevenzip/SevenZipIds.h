// Property ids and fixed values of the 7z header.
#pragma once

#include <array>
#include <cstdint>

constexpr std::array<std::uint8_t, 6> kSevenZipSignature = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint8_t kSevenZipMajorVersion = 0;
constexpr std::uint8_t kSevenZipMinorVersion = 4;

constexpr std::uint8_t kIdEnd = 0x00;
constexpr std::uint8_t kIdHeader = 0x01;
constexpr std::uint8_t kIdMainStreamsInfo = 0x04;
constexpr std::uint8_t kIdFilesInfo = 0x05;
constexpr std::uint8_t kIdPackInfo = 0x06;
constexpr std::uint8_t kIdUnpackInfo = 0x07;
constexpr std::uint8_t kIdSubStreamsInfo = 0x08;
constexpr std::uint8_t kIdSize = 0x09;
constexpr std::uint8_t kIdCrc = 0x0A;
constexpr std::uint8_t kIdFolder = 0x0B;
constexpr std::uint8_t kIdCodersUnpackSize = 0x0C;
constexpr std::uint8_t kIdNumUnpackStream = 0x0D;
constexpr std::uint8_t kIdEmptyStream = 0x0E;
constexpr std::uint8_t kIdEmptyFile = 0x0F;
constexpr std::uint8_t kIdName = 0x11;
constexpr std::uint8_t kIdModifiedTime = 0x14;
constexpr std::uint8_t kIdAttributes = 0x15;
constexpr std::uint8_t kIdEncodedHeader = 0x17;

// Coder flags: the codec id's length in the low bits, 0x20 when property bytes follow.
constexpr std::uint8_t kCoderCopyFlags = 0x01;
constexpr std::uint8_t kCoderCopyWithPropertiesFlags = 0x21;
constexpr std::uint8_t kCoderLzmaFlags = 0x23;
constexpr std::uint8_t kCodecCopy = 0x00;

constexpr std::uint32_t kAttributeFolder = 0x10;
constexpr std::uint32_t kAttributeFile = 0x20;

// Counts and property sizes above this make a header invalid.
constexpr std::uint64_t kSevenZipCountLimit = std::uint64_t(1) << 26;
