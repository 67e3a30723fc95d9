// For every payload entry (feature, language or redistributable package), the places its package
// can be had from. Keyed by the entry's archive name, compared exactly (case counts); the records
// under one key stay in the order they were added.
#pragma once

#include <map>
#include <vector>

#include "source/kx/core/model/entries/PayloadEntry.h"
#include "source/kx/instlogic/archive/ItemRecord.h"

class ItemMap {
public:
    // Nothing when a record of the same kind, text and value is already stored for the entry.
    void addItem(const PayloadEntry& entry, std::int32_t kind, const CString& text, std::uint64_t value);
    bool contains(const PayloadEntry& entry) const;
    // The entry's records, highest kind first: the first is the package source to use. False, and
    // an empty list, when the entry has none.
    bool findAll(const PayloadEntry& entry, std::vector<ItemRecord>& records) const;
    void removeAll(const PayloadEntry& entry);

private:
    // False when no stored key has the entry's key length: the key of a feature deep in a tree of
    // long names is long to build, and most entries asked about have no record.
    bool mayHold(const PayloadEntry& entry) const;

    std::multimap<CString, ItemRecord> items_;
    // Key length -> how many distinct keys of that length are stored.
    std::map<size_t, size_t> keyLengths_;
};
