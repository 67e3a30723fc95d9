// The installer configuration in XML: the payload entry "InstallerInfo" (also in its older
// 12-byte form) and the "BuildConfiguration" elements of "data.xml".
#pragma once

#include <span>
#include <vector>

#include "platform/base/WinTypes.h"
#include "source/kx/core/model/project/InstallerConfiguration.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// "InstallerType", "InstallerPlat", "TargetPlatMask" (names) or "TargetPlat" (one name), in
// document order. False, nothing set, for fewer than three attributes or a mask of no platform.
bool readInstallerConfigurationAttributes(std::span<const XmlAttribute> attributes,
                                          InstallerConfiguration& configuration);
void writeInstallerConfigurationAttributes(XmlWriter& writer, const InstallerConfiguration& configuration);
// A whole document with the one element "InstallerConfiguration".
void writeInstallerConfigurationXml(const InstallerConfiguration& configuration, std::vector<BYTE>& bytes);
// Exactly 12 bytes: three little-endian words (type, platform, target platform id); anything else
// is parsed as XML, every element read as a configuration, so the last one decides. False for no
// bytes, a refused document and one without any element, with the reason logged.
bool readInstallerConfiguration(InstallerConfiguration& configuration, const std::vector<BYTE>& bytes);

// The configuration's attributes (at least four attributes in all), then "Name" (required),
// "OverriddenInstallerName", "IncludeOnlineFeatures" (its presence counts) and "RedistInclMode".
bool readBuildConfiguration(std::span<const XmlAttribute> attributes, InstallerConfiguration& configuration);
void writeBuildConfiguration(XmlWriter& writer, const InstallerConfiguration& configuration);
