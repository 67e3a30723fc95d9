// The pieces of "data.xml" that other documents (the installed log) write the same way.
#pragma once

#include "source/kx/core/model/project/InstallData.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// A feature with its sub-features, recursively. In the full form the entries of the "ExtraData"
// tree (`extraData`, may be null) without sub-features of their own are left out, and so is the
// whole node when none of its sub-features has any.
void writeFeatureXml(XmlWriter& writer, const Feature& feature, const Feature* extraData, bool shortForm);
void writeCustomActionXml(XmlWriter& writer, const CustomAction& action, bool shortForm);
// "Content": the tree is sorted in place (folders first, then by name without regard to case).
void writeContentXml(XmlWriter& writer, const Folder& entry);
// "RequiresRedist", only when the entry needs any.
void writeRequiredRedistsXml(XmlWriter& writer, const Folder& entry);
void writeLanguageTemplateXml(XmlWriter& writer, const LanguageTemplate& languageTemplate);
// "InstallerVariables" with every variable of the table and its non-empty values.
void writeInstallerVariablesXml(XmlWriter& writer, const VariableTable& variables);
