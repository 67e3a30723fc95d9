// Registry values through any device access: write and read one value under a root and a key
// path, typed readers for texts, numbers and text lists, and the deletion of a key with all its
// sub-keys. Every key opened here is closed again.
#pragma once

#include <vector>

#include "source/kx/core/hal/HalInterface.h"

// Creates the key, writes the value, closes the key; the result of the write. False without
// further calls when the key cannot be created.
bool regWriteValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name, DWORD type,
                   const BYTE* data, DWORD size);
// A REG_DWORD of 4 bytes.
bool writeRegistryDwordValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             DWORD value);
// REG_EXPAND_SZ when `expand` is set, else REG_SZ; the text with its terminating zero.
bool writeRegistryStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                              const CString& text, bool expand);

// Opens the key for reading, queries the value, closes the key. False without further calls
// when the key cannot be opened.
bool regReadValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name, DWORD& type,
                  BYTE* data, DWORD& size);
// A REG_SZ or REG_EXPAND_SZ value, cut at its first zero; empty text on false.
bool readRegistryStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             CString& text);
// A REG_DWORD value; 0 on false (also for a value of another type).
bool readRegistryDwordValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                            DWORD& value);
// A REG_MULTI_SZ value split at its zeros into texts, up to the first empty one.
bool regReadMultiStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             std::vector<CString>& texts);
// Deletes the key; when it refuses, deletes its sub-keys (deepest first) and tries again. A path
// without a key name (empty or separators only) is refused with nothing deleted.
bool regDeleteKeyTree(HalInterface& hal, HalRegKey root, const CString& path, DWORD view);
