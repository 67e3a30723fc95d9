// The components a feature carries besides its files, as XML elements: shortcuts, environment
// variables, feature scripts, file associations with their extensions and verb commands. The same
// readers and writers serve "data.xml", the installed log and the item records of feature packages.
#pragma once

#include <span>

#include "source/kx/core/model/entries/Feature.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// False for fewer than two attributes or an empty "Name".
bool readShortcut(std::span<const XmlAttribute> attributes, Shortcut& shortcut);
// Never fails. The replace-in-upgrade flag is read from "RepInUpgrade", or from "RemoveOnUninst"
// when that is absent; both names are written with the flag.
bool readEnvironmentVariable(std::span<const XmlAttribute> attributes, EnvironmentVariable& variable);
bool readFeatureScript(std::span<const XmlAttribute> attributes, FeatureScript& script);
bool readFileAssociation(std::span<const XmlAttribute> attributes, FileAssociation& association);
bool readFileExtension(std::span<const XmlAttribute> attributes, FileExtension& extension);
// False when "Type" or "Arguments" is missing; a verb outside the list or an empty command is
// accepted and not stored.
bool readFileAction(std::span<const XmlAttribute> attributes, FileExtension& extension);

// The containers of a feature, written even when empty.
void writeShortcuts(XmlWriter& writer, const Feature& feature);
void writeEnvironmentVariables(XmlWriter& writer, const Feature& feature);
void writeFeatureScripts(XmlWriter& writer, const Feature& feature);
void writeFileAssociations(XmlWriter& writer, const Feature& feature);
