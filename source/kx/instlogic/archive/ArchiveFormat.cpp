/*
 * Converts the archive's trailer and directory records between their fields and their
 * little-endian bytes. parse and serialize must use the same offsets, and appendDirectoryRecord
 * must keep the field order the directory reader expects. The check values are only carried here,
 * neither computed nor compared.
 */
#include "source/kx/instlogic/archive/ArchiveFormat.h"

#include "source/kx/instlogic/archive/LittleEndian.h"

bool ArchiveTrailer::hasMagic(const std::uint8_t* bytes)
{
    return loadLe32(bytes) == kArchiveMagic && loadLe32(bytes + 44) == kArchiveMagic;
}

bool ArchiveTrailer::parse(const std::uint8_t* bytes, ArchiveTrailer& trailer)
{
    // Tested before any assignment, so a caller can try many positions with the same trailer
    // object.
    if (!hasMagic(bytes))
        return false;
    trailer.entryCount = loadLe32(bytes + 4);
    trailer.archiveStart = loadLe64(bytes + 8);
    trailer.dataSize = loadLe64(bytes + 16);
    trailer.directoryOffset = loadLe64(bytes + 24);
    trailer.directorySize = loadLe64(bytes + 32);
    trailer.check = loadLe32(bytes + 40);
    return true;
}

void ArchiveTrailer::serialize(std::uint8_t* bytes) const
{
    storeLe32(bytes, kArchiveMagic);
    storeLe32(bytes + 4, entryCount);
    storeLe64(bytes + 8, archiveStart);
    storeLe64(bytes + 16, dataSize);
    storeLe64(bytes + 24, directoryOffset);
    storeLe64(bytes + 32, directorySize);
    storeLe32(bytes + 40, check);
    storeLe32(bytes + 44, kArchiveMagic);
}

bool appendDirectoryRecord(std::vector<std::uint8_t>& out, const ArchiveEntry& entry)
{
    const std::u16string& name = entry.name.str();
    // The length field has 16 bits; testing it before the first append leaves the output unchanged
    // on failure.
    if (name.size() > 0xFFFF)
        return false;
    appendLe16(out, static_cast<std::uint16_t>(name.size()));
    for (char16_t unit : name)
        appendLe16(out, static_cast<std::uint16_t>(unit));
    appendLe32(out, entry.method);
    appendLe64(out, entry.offset);
    appendLe64(out, entry.storedSize);
    appendLe64(out, entry.size);
    appendLe32(out, entry.check);
    return true;
}
