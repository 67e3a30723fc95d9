// A feature of a project description ("data.xml") as the builder packs it: its content tree, whose
// files are read from their build-time paths, and the item records generated from its
// components.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/kx/core/model/entries/Feature.h"

// The node at `featurePath` ("Feature/Main/Help") of the project in `dataXml`. False with `error`
// set when the file cannot be read, the project does not load, or the node is absent.
bool loadProjectFeature(const std::filesystem::path& dataXml, const std::string& featurePath,
                        std::shared_ptr<Feature>& feature, std::string& error);

// The XML documents of the feature's item records, by record type, each only when the feature
// has such items: registry (3), environment variables (4), file associations (5), feature
// scripts (6), shortcuts (8), IIS definitions (9).
std::vector<std::pair<std::uint32_t, std::string>> featureItemDocuments(const Feature& feature);

// The file version of a device program or library (four 16-bit parts, the major part on top) from
// its version resource; 0 for any other file. Read through the device layer, so only a file
// that lies inside the device root named by KX_DEVICE_ROOT has one; without that variable no
// file has a version (no device root is made for the question).
std::uint64_t hostFileVersion(const std::filesystem::path& path);

// A file's build-time path as a host path: backslashes become separators, and a relative path
// counts from `base`.
std::filesystem::path hostSourcePath(const std::filesystem::path& base, const CString& origPath);
