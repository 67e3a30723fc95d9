// A small table of enumeration texts whose last entry is what any other value or text gives.
// Texts are compared without regard to case.
#pragma once

#include <span>

#include "platform/base/CString.h"

struct NameTableEntry {
    int value;
    const WCHAR* name;
};

// The text of the value; the last entry's text when no entry has it.
inline CString nameFromTable(std::span<const NameTableEntry> table, int value)
{
    for (const NameTableEntry& entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return table.back().name;
}

// The value of the text; the last entry's value when no entry has it.
inline int valueFromTable(std::span<const NameTableEntry> table, const CString& name)
{
    for (const NameTableEntry& entry : table) {
        if (name.CompareNoCase(entry.name) == 0)
            return entry.value;
    }
    return table.back().value;
}
