// The text work of the open-file dialog, free of windows: its filter description, the default
// extension of a pattern, a typed name with that extension, and the device folder a typed or
// chosen path leads to.
#pragma once

#include <optional>
#include <vector>

#include "platform/base/CString.h"

// Longest device path the dialog works with, its terminating NUL not counted.
constexpr int kLongestDevicePath = 259;

// Cuts the text at each "|" into trimmed pieces; text after the last "|" is left out.
std::vector<CString> splitClosedPieces(const CString& text);

// "Name (pattern)|..." into names and patterns of the same count. A piece without "(" and a later
// ")" has an empty pattern (its name is the text before any "(").
void parseFilterDescription(const CString& description, std::vector<CString>& names,
                            std::vector<CString>& patterns);

// The pattern from its first "." on (".txt", ".txt;*.csv"); empty when that holds ".*". A pattern
// without "." is reported and taken whole.
CString defaultExtensionOf(const CString& pattern);

// The name unchanged when it ends with one of the extensions (without regard to case, and only
// when it is longer than the extension), else with the first extension appended. The first
// extension runs to the first ";", each later one from its "." to the next ";"; a later piece
// without "." is skipped.
CString appendDefaultExtension(const CString& name, const CString& extensions);

// The folder that `path` leads to from `current`, as a device path ending in "\" ("\" for the
// root). A path starting with "\" or "/" counts from the root, any other from `current`;
// separator runs collapse, "." is dropped and ".." goes up one folder (never above the root).
// Every folder on the way must be a folder on the device. Nothing when the path is empty, names a
// drive or a forbidden name, misses a folder, leads through a link out of the root or would be
// longer than a device path.
std::optional<CString> resolveDeviceFolder(const CString& current, const CString& path);
