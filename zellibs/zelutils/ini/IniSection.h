// One section of an ini file: its name and its keys with their texts, in key order.
#pragma once

#include <map>

#include "platform/base/CString.h"

class IniSection {
public:
    // Keys compare exactly, by UTF-16 unit.
    using Keys = std::map<CString, CString>;

    IniSection() = default;
    explicit IniSection(const CString& name) : name_(name) { }

    const CString& name() const { return name_; }
    const Keys& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    // The key's text, or null when the key is missing.
    const CString* find(const CString& key) const;
    CString* find(const CString& key);
    // Sets the key's text, adding the key when it is missing.
    void set(const CString& key, const CString& value) { keys_[key] = value; }
    // Removes the key; false when it was missing.
    bool erase(const CString& key) { return keys_.erase(key) > 0; }

    friend bool operator==(const IniSection&, const IniSection&) = default;

private:
    CString name_;
    Keys keys_;
};
