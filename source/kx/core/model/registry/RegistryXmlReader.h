// Reads the XML form of a registry tree into a RegistryRoot:
//   <HKEY_LOCAL_MACHINE>                         one element per hive (any of the four names)
//    <Key Name="Software" Flag="Persistent" DefaultValue="x">
//     <Value Name="Path" Format="String" Data="\Program Files\App"/>
//    </Key>
//   </HKEY_LOCAL_MACHINE>
// Element and attribute names compare exactly; other elements (such as the surrounding "Registry")
// are passed over. The readers of "data.xml" and of the installed log call the two element
// functions with their own state for the registry part of their files.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "source/kx/core/model/registry/RegistryRoot.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

// Keys nested deeper than this are refused, so that walking a tree that was read never recurses
// deeper.
constexpr size_t REGISTRY_MAX_KEY_DEPTH = 1000;

// Where the registry part of a document goes: the target root and the open hive and keys, the
// hive at the bottom.
struct RegistryReaderState {
    std::shared_ptr<RegistryRoot> root;
    std::vector<std::shared_ptr<RegistryKey>> openKeys;
};

// The start of an element. False, with the reason logged, for a hive element inside another hive
// or with no root bound, a "Key" with fewer than two attributes, a "Value" without exactly three
// (Name, Format, Data), either of them outside a hive or with a zero character in an attribute,
// and a key past the depth limit. A value
// right inside a hive is dropped without failing; an unknown "Format" reads as Dword and an
// unknown "Flag" as Automatic.
bool readRegistryStartElement(RegistryReaderState& state, std::string_view name,
                              std::span<const XmlAttribute> attributes);
// The end of an element. False, with the reason logged, for the end of a hive or "Key" that was
// not open.
bool readRegistryEndElement(RegistryReaderState& state, std::string_view name);

class RegistryXmlReader : public XmlHandler {
public:
    explicit RegistryXmlReader(std::shared_ptr<RegistryRoot> root);

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override;
    bool endElement(std::string_view name) override;

private:
    RegistryReaderState state_;
};
