// Writes a registry tree in its XML form (see RegistryXmlReader.h) inside the document being
// written: a "Registry" element with one element per hive that has children, in hive order.
#pragma once

#include "source/kx/core/model/registry/RegistryRoot.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// Writes nothing at all when no hive has a child. Key attributes: "Name", "Flag" ("Automatic",
// "Persistent", "SystemReadOnly") and "DefaultValue" when the key has one; value attributes:
// "Name", "Format" ("String", "Expand", "Dword") and "Data", in that order.
void writeRegistryXml(XmlWriter& writer, const RegistryRoot& root);
