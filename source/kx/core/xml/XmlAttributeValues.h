// Small readers and writers of attribute values shared by the project's XML forms ("data.xml",
// the update bulletin, the installer configuration).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/CString.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// The value of the first attribute of that name; null when there is none.
const CString* findXmlAttribute(std::span<const XmlAttribute> attributes, const char* name);
// A value as the project keeps it: its text up to the first NUL, as it is written back.
CString xmlValueText(const CString& value);
// The value of the first attribute of that name; empty when there is none.
CString xmlAttributeText(std::span<const XmlAttribute> attributes, const char* name);
// A decimal number; a text without leading digits reads as 0. A number past the 32-bit range keeps
// its low 32 bits, so an unsigned value written by an older installer reads as the same bits.
std::int32_t xmlDecimal(const CString& text);
std::int64_t xmlDecimal64(const CString& text);
// 64-bit numbers through the platform's formatter.
CString xmlDecimal64Text(std::int64_t value);
// Element names for log lines.
std::string xmlNameText(std::string_view name);
// Compares without regard to case.
bool xmlTextIs(const CString& text, const WCHAR* literal);
// Writes a wide text attribute.
void addXmlText(XmlWriter& writer, const char* name, const CString& value);
