#include "source/kx/core/model/content/ChildNameTable.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "source/kx/core/model/content/FileList.h"

std::u16string ChildNameTable::nameAt(std::uint32_t slot) const
{
    return folder_->getChildName(static_cast<int>(slot - 1));
}

size_t ChildNameTable::slotOf(std::u16string_view name) const
{
    const size_t mask = slots_.size() - 1;
    size_t slot = std::hash<std::u16string_view> {}(name)&mask;
    while (slots_[slot] != 0 && !folder_->childNameIs(static_cast<int>(slots_[slot] - 1), name))
        slot = (slot + 1) & mask;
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
    // Half the slots stay free at the most (see insert).
    const size_t room = std::max<size_t>(expected, static_cast<size_t>(folder->getChildCount()));
    slots_.assign(room == 0 ? 0 : std::max<size_t>(16, std::bit_ceil(room * 2)), 0);
    for (int i = 0; i < folder->getChildCount(); ++i)
        insert(static_cast<std::uint32_t>(i) + 1);
}

void ChildNameTable::addLast()
{
    insert(static_cast<std::uint32_t>(folder_->getChildCount()));
}

void ChildNameTable::insert(std::uint32_t place)
{
    if ((count_ + 1) * 2 > slots_.size()) {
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
