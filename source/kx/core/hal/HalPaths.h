// Path and text pieces used with device accesses: joining and relating paths, extension and
// case-insensitive searches, token splits, and the lenient UTF-8 decoder of stored texts.
// Separators are '/' and '\'.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

// a + b with exactly one separator at the seam: "/" is inserted when neither side has one, and
// b's separator is dropped when both have one. An empty side gives the other.
CString joinPath(const CString& a, const CString& b);
// A name in `folder` that no other call of this process gives: a counter of the process followed
// by `suffix`, for a file named there before it takes its place elsewhere.
CString stagedFileName(const CString& folder, const char16_t* suffix);
// The extension may be given with or without its '.'; false for an empty extension or a name
// that is not longer than the extension. Compared without regard to case.
bool hasExtension(const CString& name, const CString& extension);
// The first position at or after `start` where `part` occurs without regard to case; -1 when none.
int findNoCase(const CString& text, const CString& part, int start);
// True when a piece of the path between separators ("/" or "\") is "..".
bool hasParentPiece(const CString& path);
// Appends each non-empty run of characters between separator characters.
void splitTokens(const CString& text, const CString& separators, std::vector<CString>& tokens);
// Appends the path and each shorter prefix cut before a separator, down to the one whose last
// separator stands at position 0 or that has none; returns that shortest prefix.
// "/a/b/c" gives "/a/b/c", "/a/b", "/a".
CString pathPrefixes(const CString& path, std::vector<CString>& prefixes);
// Counts the leading ".." elements, each with one following separator; `rest` is what follows
// them. Texts shorter than two characters give 0 and leave `rest` as it was.
int countParentSteps(const CString& path, CString& rest);
// `relative` resolved against the folder `base`: leading ".." elements step back in the base.
// A relative text with a drive ("C:...") comes back unchanged.
CString resolveRelativePath(const CString& base, const CString& relative);
// The path of `target` relative to `base`, elements compared without regard to case and joined
// with '\'. Paths without a leading separator count from the device's root folder, which both
// sides share; only a target on another drive ("C:\...") comes back as it is.
CString makeRelativePath(const CString& base, const CString& target);
// Lenient UTF-8 to UTF-16 (continuation bytes are not checked; code points past 0xFFFF become
// surrogate pairs). False when the last sequence is cut off by the end of the data.
bool decodeUtf8ToString(const std::vector<std::uint8_t>& bytes, CString& text);
