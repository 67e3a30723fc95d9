/*
 * Turns IIS elements into records of a feature's IIS settings and writes the settings back as XML.
 * An application pool is complete with its start event and goes to the feature at once. A web site
 * is held in pendingSite_ while its applications are added to it, and endWebSite passes it on. The
 * feature given with a start event is remembered, because the end event brings none. Writing goes
 * through the pools and then the sites, with the applications nested inside their site.
 */
#include "source/kx/core/xml/IisXmlReader.h"

#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// Absent attributes keep the record's defaults. A value is text up to its first NUL, as it is
// written back, like every other project value.
void readText(std::span<const XmlAttribute> attributes, const char* name, CString& out)
{
    // `out` is left alone when the attribute is absent, so a caller loads it beforehand with the
    // value it wants to keep.
    if (const CString* value = findXmlAttribute(attributes, name))
        out = CString(value->GetString());
}

std::shared_ptr<IisAppPool> readAppPool(std::span<const XmlAttribute> attributes)
{
    auto pool = std::make_shared<IisAppPool>();
    // Both texts are loaded from the new pool first, because the setters below are called whether
    // or not the attributes were found.
    CString name = pool->getName();
    CString version = pool->getDotNetVersion();
    readText(attributes, "Name", name);
    readText(attributes, "DotNETVersion", version);
    pool->setName(name);
    pool->setDotNetVersion(version);
    if (const CString* value = findXmlAttribute(attributes, "QueueLength"))
        pool->setQueueLength(xmlDecimal(*value));
    // "Classic" selects the classic mode and every other value the integrated one; without the
    // attribute the pool keeps its own mode.
    if (const CString* value = findXmlAttribute(attributes, "ManagedMode"))
        pool->setManagedMode(xmlTextIs(*value, u"Classic") ? IIS_MODE_CLASSIC : IIS_MODE_INTEGRATED);
    // Only the exact text "Yes" switches this on. Another value switches it off, which differs
    // from leaving the attribute out.
    if (const CString* value = findXmlAttribute(attributes, "Enable32"))
        pool->setEnable32(*value == u"Yes");
    if (const CString* value = findXmlAttribute(attributes, "Identity"))
        pool->setIdentity(iisIdentityFromName(*value));
    if (const CString* value = findXmlAttribute(attributes, "IdleTimeout"))
        pool->setIdleTimeout(xmlDecimal(*value));
    if (const CString* value = findXmlAttribute(attributes, "MaxProcesses"))
        pool->setMaxProcesses(xmlDecimal(*value));
    return pool;
}

void writeWebSite(XmlWriter& writer, const IisWebSite& site)
{
    writer.startElement("WebSite");
    addXmlText(writer, "Name", site.getName());
    addXmlText(writer, "Port", intToString(site.getPort()));
    addXmlText(writer, "SiteNumber", intToString(site.getSiteNumber()));
    // The wrapper is written only around at least one application. Its name is not one that
    // isIisElement knows, so it never has to be handled by startElement.
    if (site.getApplicationCount() > 0) {
        writer.startElement("Applications");
        for (int i = 0; i < site.getApplicationCount(); ++i) {
            const IisApplication& application = *site.getApplication(i);
            writer.startElement("Application");
            addXmlText(writer, "Name", application.getName());
            addXmlText(writer, "SourcePath", application.getSourcePath());
            addXmlText(writer, "AppPool", application.getAppPool());
            writer.endElement("Application");
        }
        writer.endElement("Applications");
    }
    writer.endElement("WebSite");
}

}  // namespace

bool IisXmlReader::isIisElement(std::string_view name)
{
    // To be asked before startElement, which takes every name other than "AppPool" and "WebSite"
    // for an "Application".
    return xmlNameEquals(name, "AppPool") || xmlNameEquals(name, "WebSite") || xmlNameEquals(name, "Application");
}

bool IisXmlReader::startElement(const std::shared_ptr<Feature>& feature, std::string_view name,
                                std::span<const XmlAttribute> attributes)
{
    // Kept for endWebSite, which is given no feature. Each start event aims the reader anew.
    feature_ = feature;
    // A pool has no nested elements to wait for, so the answer of addAppPool is the answer for the
    // whole element.
    if (xmlNameEquals(name, "AppPool"))
        return feature_->getIisSettings().addAppPool(readAppPool(attributes));
    if (xmlNameEquals(name, "WebSite")) {
        if (pendingSite_) {
            LogPrintf(u"WebSite inside another web site");
            return false;
        }
        // The site stays here until its end event, so that the applications that follow have
        // something to be added to.
        pendingSite_ = std::make_shared<IisWebSite>();
        CString siteName;
        readText(attributes, "Name", siteName);
        pendingSite_->setName(siteName);
        if (const CString* value = findXmlAttribute(attributes, "Port"))
            pendingSite_->setPort(xmlDecimal(*value));
        if (const CString* value = findXmlAttribute(attributes, "SiteNumber"))
            pendingSite_->setSiteNumber(xmlDecimal(*value));
        return true;
    }
    if (!pendingSite_) {
        LogPrintf(u"Application outside a web site");
        return false;
    }
    auto application = std::make_shared<IisApplication>();
    // `text` serves three attributes in turn and must be reloaded from the record before each one.
    // Without that, an element with Name "shop" and no "SourcePath" would get "shop" as its source
    // path, since readText leaves the text as it was.
    CString text = application->getName();
    readText(attributes, "Name", text);
    application->setName(text);
    text = application->getSourcePath();
    readText(attributes, "SourcePath", text);
    application->setSourcePath(text);
    text = application->getAppPool();
    readText(attributes, "AppPool", text);
    application->setAppPool(text);
    return pendingSite_->addApplication(application);
}

bool IisXmlReader::endWebSite()
{
    if (!pendingSite_ || !feature_) {
        LogPrintf(u"End of a WebSite that was not open");
        return false;
    }
    // The site is handed over before both pointers are dropped. Clearing pendingSite_ allows the
    // next "WebSite" to start, and clearing feature_ ends this reader's hold on the feature.
    feature_->getIisSettings().addWebSite(pendingSite_);
    pendingSite_.reset();
    feature_.reset();
    return true;
}

void writeIisSettings(XmlWriter& writer, const IisSettings& settings)
{
    writer.startElement("InternetInformationServices");
    if (settings.getAppPoolCount() > 0) {
        writer.startElement("AppPools");
        for (int i = 0; i < settings.getAppPoolCount(); ++i) {
            const IisAppPool& pool = *settings.getAppPool(i);
            writer.startElement("AppPool");
            addXmlText(writer, "Name", pool.getName());
            addXmlText(writer, "DotNETVersion", pool.getDotNetVersion());
            addXmlText(writer, "QueueLength", intToString(pool.getQueueLength()));
            // The mode and the identity are stored as constants but written as names, the form in
            // which readAppPool expects them.
            addXmlText(writer, "ManagedMode", iisManagedModeName(pool.getManagedMode()));
            writer.addNarrowAttribute("Enable32", pool.getEnable32() ? "Yes" : "No");
            addXmlText(writer, "Identity", iisIdentityName(pool.getIdentity()));
            addXmlText(writer, "IdleTimeout", intToString(pool.getIdleTimeout()));
            addXmlText(writer, "MaxProcesses", intToString(pool.getMaxProcesses()));
            writer.endElement("AppPool");
        }
        writer.endElement("AppPools");
    }
    if (settings.getWebSiteCount() > 0) {
        writer.startElement("WebSites");
        for (int i = 0; i < settings.getWebSiteCount(); ++i)
            writeWebSite(writer, *settings.getWebSite(i));
        writer.endElement("WebSites");
    }
    writer.endElement("InternetInformationServices");
}
