/*
 * Turns the attributes of variable elements into InstallerVariable objects. A caller first starts
 * a variable element, which fills its pending pointer, and then hands over each definition with
 * its text, which sets one value on that pending variable. The pending pointer is the only state
 * between the steps and belongs to the caller, who has to empty it before another variable can
 * start.
 */
#include "source/kx/core/xml/InstallerVariableXml.h"

#include "source/kx/core/xml/XmlAttributeValues.h"

namespace {

// A variable is found by its name, and a name holding a NUL could not be written back: it would
// end there.
bool isVariableName(const CString& name)
{
    return !name.IsEmpty() && name.Find(u'\0') < 0;
}

}  // namespace

std::shared_ptr<InstallerVariable> readInstallerVariableAttributes(std::span<const XmlAttribute> attributes)
{
    const CString name = xmlAttributeText(attributes, "name");
    if (!isVariableName(name))
        return nullptr;
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(name);
    variable->setPersistent(xmlAttributeText(attributes, "persistent") == u"yes");
    return variable;
}

bool readVariableDefinition(std::span<const XmlAttribute> attributes, const CString& text, InstallerVariable& variable)
{
    const CString* platform = findXmlAttribute(attributes, "platform");
    // An absent attribute takes the same way out as an unknown name, so no value is stored without
    // a platform.
    const PlatformId id = platform ? platformIdFromName(*platform) : PLATFORM_UNKNOWN;
    if (id == PLATFORM_UNKNOWN)
        return false;
    variable.setValue(id, xmlAttributeText(attributes, "user") == u"current", text);
    return true;
}

std::shared_ptr<InstallerVariable> makeUserFolder(const CString& name, const CString& windowsValue,
                                                  const CString& controllersValue)
{
    if (!isVariableName(name))
        return nullptr;
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(name);
    variable->setValue(PLATFORM_WINDOWS, false, windowsValue);
    variable->setValue(PLATFORM_CONTROLLERS, false, controllersValue);
    return variable;
}

const char* startInstallerVariableElement(std::span<const XmlAttribute> attributes,
                                          std::shared_ptr<InstallerVariable>& pending)
{
    if (pending)
        return "inside another one";
    // A refused name leaves `pending` null, so the definitions that follow are refused as well
    // instead of landing in an earlier variable.
    pending = readInstallerVariableAttributes(attributes);
    return pending ? nullptr : "without a name";
}

const char* startDefinitionElement(std::span<const XmlAttribute> attributes, const CString& text,
                                   InstallerVariable* pending)
{
    // `pending` is tested before it is dereferenced below.
    if (!pending || attributes.empty())
        return "outside an installer variable or without attributes";
    return readVariableDefinition(attributes, text, *pending) ? nullptr : "names no platform";
}
