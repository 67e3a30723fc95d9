/*
 * Looks keys up without adding them; the returned pointer leads into the map itself.
 */
#include "zellibs/zelutils/ini/IniSection.h"

const CString* IniSection::find(const CString& key) const
{
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}

CString* IniSection::find(const CString& key)
{
    auto it = keys_.find(key);
    return it == keys_.end() ? nullptr : &it->second;
}
