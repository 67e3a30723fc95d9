// The builder's encoders: what a source delivers, written to a host file as an archive method
// stores it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "ByteSource.h"

// LZMA-alone streams: properties 0x5D (lc 3, lp 0, pb 2), a 16 MiB dictionary, the decoded size in
// the header and no end marker.
constexpr std::uint8_t kLzmaProperties = 0x5D;
constexpr std::uint32_t kLzmaDictionary = 16u << 20;

// The LZMA encoder's preset unless a run names another (0 is fastest, 9 smallest): the streams
// decode alike whatever the preset, with the same properties and dictionary.
constexpr std::uint32_t kDefaultLzmaPreset = 6;

// Method 0 copies, 1 writes an LZMA-alone stream (encoded with `lzmaPreset`), 2 a zlib stream.
// False with `error` set.
bool encodeSource(ByteSource& source, std::uint32_t method, std::FILE* out, std::string& error,
                  std::uint32_t lzmaPreset = kDefaultLzmaPreset);
