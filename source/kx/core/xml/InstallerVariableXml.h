// Installer variables and user folders as "data.xml" and the update bulletin both write them: an
// "InstallerVariable" element with one "Definition" per value, and the user folder's two values.
#pragma once

#include <memory>
#include <span>

#include "source/kx/core/model/variables/InstallerVariable.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

// "name" and "persistent" ("yes" exactly); null for an empty name or one holding a NUL.
std::shared_ptr<InstallerVariable> readInstallerVariableAttributes(std::span<const XmlAttribute> attributes);
// The value `text` for "platform" (a platform or group name) and "user" ("current" exactly: per
// user). False, nothing set, when "platform" names nothing.
bool readVariableDefinition(std::span<const XmlAttribute> attributes, const CString& text, InstallerVariable& variable);
// The two steps of reading an "InstallerVariable" element and its "Definition" children into the
// reader's pending variable. Each gives null when the element is taken, else why it is refused.
const char* startInstallerVariableElement(std::span<const XmlAttribute> attributes,
                                          std::shared_ptr<InstallerVariable>& pending);
const char* startDefinitionElement(std::span<const XmlAttribute> attributes, const CString& text,
                                   InstallerVariable* pending);
// A user folder: its value for the Windows group and for the controllers, not per user; null for
// a name that `readInstallerVariableAttributes` would refuse.
std::shared_ptr<InstallerVariable> makeUserFolder(const CString& name, const CString& windowsValue,
                                                  const CString& controllersValue);
