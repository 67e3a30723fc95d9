/*
 * Builds the registry tree while the XML parser reports elements, using the stack of open keys in
 * the reader state. A hive element starts the stack, each Key is attached to the top key and then
 * pushed, and a Value is attached without being pushed. End elements undo the pushes, so the top
 * is the key that the next child belongs to. The handler class merely forwards to the two free
 * functions, which other readers can call with their own state. Returning false reports a refusal;
 * nodes already attached stay in the tree.
 */
#include "source/kx/core/model/registry/RegistryXmlReader.h"

#include <string>

#include "zellibs/zelutils/log/Log.h"

namespace {

// The hive an element names, else -1.
int hiveOfElement(std::string_view name)
{
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive) {
        if (xmlNameEquals(name, registryHiveName(hive)))
            return hive;
    }
    return -1;
}

// The value of the last attribute of that name; empty when there is none.
CString attributeText(std::span<const XmlAttribute> attributes, const char* name)
{
    // Later attributes overwrite earlier ones, and a missing attribute cannot be told from an
    // empty one.
    CString text;
    for (const XmlAttribute& attribute : attributes) {
        if (xmlNameEquals(attribute.name, name))
            text = attribute.value;
    }
    return text;
}

// No XML text holds U+0000; a document that does is damaged, and such a text could not be written
// back whole.
bool hasZeroUnit(std::string_view element, std::span<const XmlAttribute> attributes)
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.value.str().find(u'\0') != std::u16string::npos) {
            // The names are views without a guaranteed terminator, so they are copied into strings
            // that live until the log call ends.
            LogPrintf(u"Registry: %hs attribute %hs holds a zero character", std::string(element).c_str(),
                      std::string(attribute.name).c_str());
            return true;
        }
    }
    return false;
}

RegistryKeyFlags flagsFromText(const CString& text)
{
    if (text == u"SystemReadOnly")
        return RegistryKeyFlags::SystemReadOnly;
    if (text == u"Persistent")
        return RegistryKeyFlags::Persistent;
    return RegistryKeyFlags::Automatic;
}

RegistryFormat formatFromText(const CString& text)
{
    if (text == u"String")
        return RegistryFormat::String;
    if (text == u"Expand")
        return RegistryFormat::Expand;
    return RegistryFormat::Dword;
}

bool startHive(RegistryReaderState& state, std::string_view name)
{
    // Hives are accepted just at the bottom of the stack, so any open hive or key rules out
    // another one.
    if (!state.root || !state.openKeys.empty()) {
        LogPrintf(u"Registry: %hs %hs", std::string(name).c_str(),
                  state.root ? "inside another hive or key" : "with no tree to read into");
        return false;
    }
    // The caller has already matched the name to a hive, so the index is valid and no empty
    // pointer is pushed.
    state.openKeys.push_back(state.root->getHive(hiveOfElement(name)));
    return true;
}

bool startKey(RegistryReaderState& state, std::span<const XmlAttribute> attributes)
{
    // Only the number of attributes is tested; a Key without "Name" gets an empty name, and extra
    // attributes are ignored.
    if (attributes.size() < 2 || state.openKeys.empty()) {
        LogPrintf(u"Registry: Key with %d attributes %hs", static_cast<int>(attributes.size()),
                  state.openKeys.empty() ? "outside a hive" : "(a name and a flag needed)");
        return false;
    }
    // The hive is the first open key.
    if (state.openKeys.size() > REGISTRY_MAX_KEY_DEPTH) {
        // The hive counts as one entry: the 1000th nested Key sees 1000 entries and passes, the
        // 1001st sees 1001 and is refused.
        LogPrintf(u"Registry: keys nested deeper than %d", static_cast<int>(REGISTRY_MAX_KEY_DEPTH));
        return false;
    }
    if (hasZeroUnit("Key", attributes))
        return false;
    std::shared_ptr<RegistryKey> key =
            RegistryKey::create(attributeText(attributes, "Name"), flagsFromText(attributeText(attributes, "Flag")));
    // An empty "DefaultValue" reads like a missing one: the key gets no default value.
    const CString defaultValue = attributeText(attributes, "DefaultValue");
    if (!defaultValue.IsEmpty())
        key->setDefaultValue(defaultValue);
    // Attaching comes before the push, since the move leaves the local pointer empty.
    state.openKeys.back()->addChild(key);
    state.openKeys.push_back(std::move(key));
    return true;
}

bool startValue(RegistryReaderState& state, std::span<const XmlAttribute> attributes)
{
    if (attributes.size() != 3 || state.openKeys.empty()) {
        LogPrintf(u"Registry: Value with %d attributes %hs", static_cast<int>(attributes.size()),
                  state.openKeys.empty() ? "outside a hive" : "(Name, Format and Data expected)");
        return false;
    }
    if (hasZeroUnit("Value", attributes))
        return false;
    // A hive or a read-only key refuses the value; it is dropped.
    state.openKeys.back()->addChild(RegistryValue::create(attributeText(attributes, "Name"),
                                                          formatFromText(attributeText(attributes, "Format")),
                                                          attributeText(attributes, "Data")));
    return true;
}

}  // namespace

bool readRegistryStartElement(RegistryReaderState& state, std::string_view name,
                              std::span<const XmlAttribute> attributes)
{
    if (hiveOfElement(name) >= 0)
        return startHive(state, name);
    if (xmlNameEquals(name, "Key"))
        return startKey(state, attributes);
    if (xmlNameEquals(name, "Value"))
        return startValue(state, attributes);
    // Unknown elements push nothing, so registry elements inside them still attach to the key that
    // is open around them.
    return true;
}

bool readRegistryEndElement(RegistryReaderState& state, std::string_view name)
{
    // A Value was never pushed, so its end must not pop anything; it passes through with the
    // unknown elements.
    const bool hive = hiveOfElement(name) >= 0;
    if (!hive && !xmlNameEquals(name, "Key"))
        return true;
    if (state.openKeys.empty()) {
        LogPrintf(u"Registry: end of %hs that was not open", std::string(name).c_str());
        return false;
    }
    // The end of a hive empties the whole stack, which lets the next hive element start.
    if (hive)
        state.openKeys.clear();
    else
        state.openKeys.pop_back();
    return true;
}

RegistryXmlReader::RegistryXmlReader(std::shared_ptr<RegistryRoot> root)
{
    state_.root = std::move(root);
}

// Element text is ignored, because names, flags and data all come from attributes.
bool RegistryXmlReader::startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString&)
{
    return readRegistryStartElement(state_, name, attributes);
}

bool RegistryXmlReader::endElement(std::string_view name)
{
    return readRegistryEndElement(state_, name);
}
