// The item records of a feature package (registry values, environment variables, file
// associations, feature scripts, shortcuts, IIS definitions), read from their XML documents into
// the feature the package fills.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/entries/Feature.h"

// Each document is held in memory while the stream is decoded; a larger one fails the package.
constexpr std::uint64_t kMaxPackageItemXml = 16u << 20;

// True for the record types whose bytes are an XML document of item records.
bool isPackageItemXmlType(std::uint32_t type);
// Reads the document of one record type into the feature. False, with the reason logged, when
// the document does not parse or one of its elements is refused.
bool readPackageItemXml(const std::shared_ptr<Feature>& feature, std::uint32_t type,
                        const std::vector<std::uint8_t>& document);
