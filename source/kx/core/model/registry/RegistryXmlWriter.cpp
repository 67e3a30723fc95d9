/*
 * Writes the tree depth first through the XmlWriter, hive by hive and child by child in stored
 * order, so that reading it back gives the same order. Empty hives are skipped, and a tree without
 * content returns before the "Registry" element is opened.
 */
#include "source/kx/core/model/registry/RegistryXmlWriter.h"

namespace {

const WCHAR* flagText(RegistryKeyFlags flags)
{
    switch (flags) {
    case RegistryKeyFlags::Persistent:
        return u"Persistent";
    case RegistryKeyFlags::SystemReadOnly:
        return u"SystemReadOnly";
    default:
        return u"Automatic";
    }
}

const WCHAR* formatText(RegistryFormat format)
{
    switch (format) {
    case RegistryFormat::String:
        return u"String";
    case RegistryFormat::Expand:
        return u"Expand";
    default:
        return u"Dword";
    }
}

// Calls itself once per nested key, so its stack use grows with the depth of the tree.
void writeChildren(XmlWriter& writer, const RegistryKey& key)
{
    for (int i = 0; i < key.childCount(); ++i) {
        const std::shared_ptr<RegistryNode> child = key.childAt(i);
        if (child->isValue()) {
            // The cast relies on isValue being true for RegistryValue and false for RegistryKey,
            // the two node kinds.
            const auto& value = static_cast<const RegistryValue&>(*child);
            writer.startElement("Value");
            writer.addAttribute("Name", value.getName());
            writer.addAttribute("Format", formatText(value.getFormat()));
            writer.addAttribute("Data", value.getData());
            writer.endElement("Value");
            continue;
        }
        const auto& subKey = static_cast<const RegistryKey&>(*child);
        writer.startElement("Key");
        writer.addAttribute("Name", subKey.getName());
        writer.addAttribute("Flag", flagText(subKey.getFlags()));
        // The default value is held apart from the children, so it appears as this attribute and
        // not as a Value element.
        if (subKey.getDefaultValue())
            writer.addAttribute("DefaultValue", subKey.getDefaultValue()->getData());
        // Children are written between the key's attributes and its end tag, which is what nests
        // them.
        writeChildren(writer, subKey);
        writer.endElement("Key");
    }
}

}  // namespace

void writeRegistryXml(XmlWriter& writer, const RegistryRoot& root)
{
    if (!root.hasContent())
        return;
    writer.startElement("Registry");
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive) {
        if (!root.hiveHasContent(hive))
            continue;
        writer.startElement(registryHiveName(hive));
        writeChildren(writer, *root.getHive(hive));
        writer.endElement(registryHiveName(hive));
    }
    writer.endElement("Registry");
}
