// Reads the IIS part of a feature ("AppPool", "WebSite", "Application") into the feature's IIS
// settings, keeping the web site that is open until its end; and writes it back.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "source/kx/core/model/entries/Feature.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

class IisXmlReader {
public:
    // True for the three element names this reader handles.
    static bool isIisElement(std::string_view name);
    // Aimed at `feature` for this element. False, with the reason logged, for a "WebSite" while
    // one is open and an "Application" outside one.
    bool startElement(const std::shared_ptr<Feature>& feature, std::string_view name,
                      std::span<const XmlAttribute> attributes);
    // The end of "WebSite": the open site goes to the feature. False when none is open.
    bool endWebSite();

private:
    std::shared_ptr<Feature> feature_;
    std::shared_ptr<IisWebSite> pendingSite_;
};

// "InternetInformationServices" with "AppPools" and "WebSites", each only when it has entries.
void writeIisSettings(XmlWriter& writer, const IisSettings& settings);
