// Expansion of the tokens in paths and texts of the project description. The text is read from its
// start; each token is replaced by its value and the reading starts again from the beginning, so
// tokens inside values are expanded too. A token name can be expanded only once in one expansion:
// a second use of the name, or a value leading back to it, makes the expansion fail, which is how
// variables that name each other end.
//
// Every function returns true when each token could be expanded. On false the output holds the
// text with the tokens replaced so far (not normalised).
//
// The path-start flag lets one folder begin a path: folder tokens, and variables whose values are
// folder-rooted on every platform, need it and clear it; it is set when the expansion starts at a
// path (for a device) and whenever the text being read begins with a token.
#pragma once

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/variables/PathTokens.h"

class HalInterface;
class ProjectData;
class PropertySet;

// The general form. Program tokens come from `properties`, folder tokens from `hal`, variables
// from `project` (each may be null, and a token needing what is missing fails). Variables take
// their per-user value on Win32 and Win64 unless installing for all users.
bool expandTokens(const CString& text, const PropertySet* properties, const ProjectData* project, bool forAllUsers,
                  HalInterface* hal, PlatformId platform, const CString& installFolder, TokenNameSet& visited,
                  bool& pathStart, CString& out);

// For a path on a device: the platform is the device's (detected before, not detected again), the
// path-start flag is set, and separators are normalised on success.
bool expandTokensForDevice(const CString& text, const ProjectData& project, bool forAllUsers, HalInterface& hal,
                           const CString& installFolder, CString& out);

// Only the program tokens of a property set; separators are normalised on success.
bool expandPropertyTokens(const CString& text, const PropertySet& properties, CString& out);

// Whether a path could be expanded for all users with an empty install folder; the caller's
// visited names take part and grow. Nothing is normalised and the expanded text is dropped.
bool canExpandTokens(const CString& text, const ProjectData* project, HalInterface* hal, PlatformId platform,
                     TokenNameSet& visited);
