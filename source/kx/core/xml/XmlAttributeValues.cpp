#include "source/kx/core/xml/XmlAttributeValues.h"

#include "zellibs/zelutils/text/Formats.h"

const CString* findXmlAttribute(std::span<const XmlAttribute> attributes, const char* name)
{
    for (const XmlAttribute& attribute : attributes) {
        if (xmlNameEquals(attribute.name, name))
            return &attribute.value;
    }
    return nullptr;
}

CString xmlValueText(const CString& value)
{
    // A value is text up to its first NUL, as it is written back: a NUL that reached the value
    // would otherwise make a project whose written form reads back differently.
    return CString(value.GetString());
}

CString xmlAttributeText(std::span<const XmlAttribute> attributes, const char* name)
{
    const CString* value = findXmlAttribute(attributes, name);
    return value ? xmlValueText(*value) : CString();
}

std::int32_t xmlDecimal(const CString& text)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(xmlDecimal64(text)));
}

std::int64_t xmlDecimal64(const CString& text)
{
    std::int64_t value = 0;
    if (!parseInt64(text.GetString(), value))
        return 0;
    return value;
}

CString xmlDecimal64Text(std::int64_t value)
{
    CString text;
    text.Format(u"%I64d", value);
    return text;
}

std::string xmlNameText(std::string_view name)
{
    return std::string(name);
}

bool xmlTextIs(const CString& text, const WCHAR* literal)
{
    return text.CompareNoCase(literal) == 0;
}

void addXmlText(XmlWriter& writer, const char* name, const CString& value)
{
    writer.addAttribute(name, value.GetString());
}
