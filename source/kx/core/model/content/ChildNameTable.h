// A folder's children by their own names, in an open-addressed table of their places in the
// folder: a folder may hold many thousands of files, and a map node for each would cost about as
// much as the file's own entry (a place takes half the room of a pointer to the child). Names are
// compared as they are, case and all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FileList;

class ChildNameTable {
public:
    // Takes the folder's children so far, with room for `expected` in all; the folder must
    // outlive the table's use, and its children keep their places.
    void reset(const FileList* folder, size_t expected = 0);
    // The folder's last child was added; the first child of a name counts.
    void addLast();
    // The place of the first child of that name in the folder; -1 when none is of that name.
    int find(std::u16string_view name) const;
    bool holds(std::u16string_view name) const { return find(name) >= 0; }

private:
    std::u16string nameAt(std::uint32_t slot) const;
    size_t slotOf(std::u16string_view name) const;
    void insert(std::uint32_t place);

    const FileList* folder_ = nullptr;
    std::vector<std::uint32_t> slots_;  // a child's place in the folder plus one; 0 when free
    size_t count_ = 0;
};
