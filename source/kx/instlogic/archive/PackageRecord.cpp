#include "source/kx/instlogic/archive/PackageRecord.h"

void WrittenFiles::add(const WrittenFile& file)
{
    const std::u16string& path = file.path.str();
    const size_t cut = path.find_last_of(u"\\/");
    const size_t nameStart = cut == std::u16string::npos ? 0 : cut + 1;
    const std::u16string_view folder(path.data(), nameStart);
    if (folders_.empty() || std::u16string_view(folders_.back().str()) != folder)
        folders_.emplace_back(folder);
    Entry entry;
    entry.size = file.size;
    entry.check = file.check;
    entry.folder = static_cast<std::uint32_t>(folders_.size() - 1);
    entry.nameStart = static_cast<std::uint32_t>(names_.size());
    entry.nameLength = static_cast<std::uint32_t>(path.size() - nameStart);
    names_.append(path, nameStart);
    entries_.push_back(entry);
}

CString WrittenFiles::path(size_t index) const
{
    const Entry& entry = entries_.at(index);
    return CString(folders_[entry.folder].str() + names_.substr(entry.nameStart, entry.nameLength));
}

WrittenFile WrittenFiles::operator[](size_t index) const
{
    const Entry& entry = entries_.at(index);
    return WrittenFile {path(index), entry.size, entry.check};
}

void WrittenFiles::resize(size_t count)
{
    if (count >= entries_.size())
        return;
    if (count == 0) {
        clear();
        return;
    }
    const Entry& last = entries_[count - 1];
    names_.resize(last.nameStart + last.nameLength);
    folders_.resize(last.folder + 1);
    entries_.resize(count);
}

void WrittenFiles::reserve(size_t count, size_t nameLength)
{
    entries_.reserve(count);
    names_.reserve(nameLength);
}

void WrittenFiles::clear()
{
    folders_.clear();
    names_.clear();
    entries_.clear();
}
