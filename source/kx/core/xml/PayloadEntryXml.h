// The attribute sets with which payload entries are read and written wherever they appear as XML
// ("data.xml", the update bulletin, the installed log): the entry's own set, the feature's set
// that extends it and the custom action's.
#pragma once

#include <span>

#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/Requirement.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// False, nothing set, when the entry refuses the name (a feature refuses an empty name and the
// name of a sibling). Absent attributes take their defaults.
bool readPayloadEntryAttributes(std::span<const XmlAttribute> attributes, PayloadEntry& entry);
// With `qualifiedName` the entry's path is written as its name. "url" is written only for an entry
// with a compressed size and a non-null location, backslashes turned into "/".
void writePayloadEntryAttributes(XmlWriter& writer, const PayloadEntry& entry, const WCHAR* location,
                                 bool qualifiedName);

// The entry's set, then the feature's own. On success the feature's content tree is emptied and
// every field is set, absent attributes taking the defaults of the file, not of a new feature.
bool readFeatureAttributes(std::span<const XmlAttribute> attributes, Feature& feature);
void writeFeatureAttributes(XmlWriter& writer, const Feature& feature, const WCHAR* location, bool qualifiedName);

bool readCustomActionAttributes(std::span<const XmlAttribute> attributes, CustomAction& action);
void writeCustomActionAttributes(XmlWriter& writer, const CustomAction& action);

// A requirement definition: "FullName" as the prompt and "Platforms" (every platform when absent).
// With `nameRequired` "Name" must not be empty and becomes the requirement's name; without it the
// name is left as it is. False, nothing set, for an empty name in that mode.
bool readRequirementDefinitionAttributes(std::span<const XmlAttribute> attributes, Requirement& requirement,
                                         bool nameRequired);
