/*
 * Keeps records in a multimap by archive name, beside a count of distinct keys per name length.
 * Lookups and removal ask for the length first and build the full name only when a key of that
 * length exists. Both maps must change together, or mayHold would hide stored records.
 */
#include "source/kx/instlogic/archive/ItemMap.h"

#include <algorithm>

#include "source/kx/core/model/entries/PayloadArchiveName.h"

namespace {

CString keyOf(const PayloadEntry& entry)
{
    return archiveEntryName(entry, true);
}

}  // namespace

void ItemMap::addItem(const PayloadEntry& entry, std::int32_t kind, const CString& text, std::uint64_t value)
{
    const CString key = keyOf(entry);
    const ItemRecord record {kind, text, value};
    const auto [first, last] = items_.equal_range(key);
    if (std::any_of(first, last, [&](const auto& item) { return item.second == record; }))
        return;
    // Counted per distinct key, not per record: two names of 12 characters with three records
    // between them count as 2.
    if (first == last)
        ++keyLengths_[key.str().size()];
    items_.emplace_hint(last, key, record);  // after the records already under the key
}

bool ItemMap::mayHold(const PayloadEntry& entry) const
{
    // This length must equal the size of the name that keyOf builds, or stored entries would not
    // be found.
    return keyLengths_.count(archiveEntryNameLength(entry, true)) != 0;
}

bool ItemMap::contains(const PayloadEntry& entry) const
{
    return mayHold(entry) && items_.count(keyOf(entry)) != 0;
}

bool ItemMap::findAll(const PayloadEntry& entry, std::vector<ItemRecord>& records) const
{
    records.clear();
    if (!mayHold(entry))
        return false;
    const auto [first, last] = items_.equal_range(keyOf(entry));
    for (auto it = first; it != last; ++it)
        records.push_back(it->second);
    // Stable, so equal kinds keep their order of adding: kinds 2, 4, 2 become 4, 2, 2.
    std::stable_sort(records.begin(), records.end(),
                     [](const ItemRecord& a, const ItemRecord& b) { return a.kind > b.kind; });
    return !records.empty();
}

void ItemMap::removeAll(const PayloadEntry& entry)
{
    if (!mayHold(entry))
        return;
    const CString key = keyOf(entry);
    if (items_.erase(key) == 0)
        return;
    const auto length = keyLengths_.find(key.str().size());
    // A length that drops to zero is erased, because mayHold tests for its presence and not its
    // count.
    if (--length->second == 0)
        keyLengths_.erase(length);
}
