// Where a payload entry's package can be had and how large it is, as the item map keeps it.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

// Kinds of record, the highest being the one the installation takes.
constexpr std::int32_t ITEM_DOWNLOAD = 2;       // text: download location; value: package size
constexpr std::int32_t ITEM_PACKAGE_FILE = 3;   // text: an LZMA package file on the input side
constexpr std::int32_t ITEM_ARCHIVE_ENTRY = 4;  // text: the entry's name in the payload archive
constexpr std::int32_t ITEM_SINGLE_FILE = 5;    // text: a single file on the input side

struct ItemRecord {
    std::int32_t kind = 0;
    CString text;
    std::uint64_t value = 0;

    friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};
