/*
 * Finds a child's place by name with linear probing; slots hold only places, so names are read
 * back from the folder for each comparison. reset comes first, as it sets the folder, and addLast
 * follows each child appended. Sorting or removing children can shift places and calls for a new
 * reset.
 */
#include "source/kx/core/model/content/ChildNameTable.h"

#include <algorithm>
#include <functional>

#include "source/kx/core/model/content/FileList.h"

std::u16string ChildNameTable::nameAt(std::uint32_t slot) const
{
    return folder_->getChildName(static_cast<int>(slot - 1));
}

size_t ChildNameTable::slotOf(std::u16string_view name) const
{
    // The hash scaled to the table, whose size is no power of two.
    const std::uint64_t hash = std::hash<std::u16string_view> {}(name);
    // The top 64 bits of the product are below the size: with 25 slots, a hash of 2^63 gives slot
    // 12.
    size_t slot = static_cast<size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
    while (slots_[slot] != 0 && !folder_->childNameIs(static_cast<int>(slots_[slot] - 1), name))
        slot = slot + 1 == slots_.size() ? 0 : slot + 1;
    return slot;
}

int ChildNameTable::find(std::u16string_view name) const
{
    if (slots_.empty())
        return -1;
    return static_cast<int>(slots_[slotOf(name)]) - 1;
}

void ChildNameTable::reset(const FileList* folder, size_t expected)
{
    folder_ = folder;
    count_ = 0;
    // A third of the slots stay free at the least (see insert).
    const size_t room = std::max<size_t>(expected, static_cast<size_t>(folder->getChildCount()));
    slots_.assign(room == 0 ? 0 : std::max<size_t>(16, room + room / 2 + 1), 0);
    for (int i = 0; i < folder->getChildCount(); ++i)
        insert(static_cast<std::uint32_t>(i) + 1);
}

void ChildNameTable::addLast()
{
    insert(static_cast<std::uint32_t>(folder_->getChildCount()));
}

void ChildNameTable::insert(std::uint32_t place)
{
    // Grows before more than two thirds are taken, so the probing in slotOf meets a free slot: 25
    // slots take 16 names, and the 17th (51 > 50) doubles them to 50.
    if ((count_ + 1) * 3 > slots_.size() * 2) {
        std::vector<std::uint32_t> old(std::max<size_t>(16, slots_.size() * 2), 0);
        old.swap(slots_);
        for (const std::uint32_t kept : old)
            if (kept != 0)
                slots_[slotOf(nameAt(kept))] = kept;
    }
    const size_t slot = slotOf(nameAt(place));
    if (slots_[slot] == 0) {
        slots_[slot] = place;
        ++count_;
    }
}
