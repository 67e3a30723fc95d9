// Path pieces and path shortening: pure text work, no access to the storage. Paths are device
// paths; both "\" and "/" count as separators unless said otherwise.
#pragma once

#include "platform/base/CString.h"

class TextMeasurer;

// Two-part extensions ".tjf.zip", ".shp.zip" and ".icm.dgn" count as one extension.
int findLastSeparator(const CString& path);           // -1 when there is none
CString getFileName(const CString& path);             // after the last separator, else all
CString getFolderPath(const CString& path);           // before the last separator, else empty
CString getFolderPathWithSlash(const CString& path);  // up to and including it, else empty
CString toBackslashes(const CString& path);
CString addTrailingSlash(const CString& path);     // "\" unless empty or already ending in one
CString removeTrailingSlash(const CString& path);  // a one-character path stays unchanged
int findExtensionPos(const CString& path);         // the "." of the extension, else the length
CString getExtension(const CString& path);         // without the "."
CString getFileTitle(const CString& path);         // file name without folder and extension
CString removeExtension(const CString& path);

// Shortens the path with "..." until it fits 90 % of the window's width (see FilePathPieces.cpp).
// Without a window the path is returned after the "/" to "\" and file-name steps.
CString compactPath(TextMeasurer* window, const CString& path, bool keepFileName);
