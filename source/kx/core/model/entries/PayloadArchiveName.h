// Where an entry's package lies: its name in the payload archive, and that name inside a folder.
#pragma once

#include "source/kx/core/model/entries/PayloadEntry.h"

// Base name + "_" + version + "_" + digest + ".lzma" with every "/" turned into "_". The base
// name is the feature's tree path when `usePath` is set and the entry is a feature,
// "ExtraData/Redist/" + name for a redistributable, else the name: a feature "Program" under
// "Feature" gives "Feature_Program_2.1_D.lzma". Archive keys rely on this form.
CString archiveEntryName(const PayloadEntry& entry, bool usePath);
// The length of archiveEntryName(), without building the name.
size_t archiveEntryNameLength(const PayloadEntry& entry, bool usePath);
// The archive name joined to the folder. The name, version and digest come with downloaded data:
// a "\" or a ".." piece in any of them (or in the tree path) gives the empty text, with the
// reason logged, so the path never leaves the folder.
CString getPayloadEntryPathIn(const CString& folder, const PayloadEntry& entry, bool usePath);
