/*
 * Runs an XmlReader over the bytes of a project description while an InstallDataXmlHandler fills
 * the project as elements arrive. Pieces go through feed in order and finish closes the document;
 * once either refuses it, refused_ stays set and later calls answer false.
 */
#include "source/kx/core/xml/InstallDataXml.h"

#include "source/kx/core/xml/InstallDataXmlHandler.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

InstallDataXmlReader::InstallDataXmlReader(InstallData& project) : project_(project) { }

InstallDataXmlReader::~InstallDataXmlReader() = default;

bool InstallDataXmlReader::feed(const BYTE* bytes, size_t count)
{
    if (refused_)
        return false;
    if (count == 0)
        return true;
    // Waiting for the first byte keeps the project untouched on empty input. The old sub-features
    // go before the handler adds new ones, whose names could otherwise clash with them.
    if (!handler_) {
        if (std::shared_ptr<Feature> features = project_.getFeatureRoot())
            features->clearSubFeatures();
        handler_ = std::make_unique<InstallDataXmlHandler>(project_);
        reader_.begin();
    }
    refused_ = !reader_.feed(*handler_, bytes, count);
    if (refused_)
        LogPrintf(u"data.xml: the document is refused");
    return !refused_;
}

bool InstallDataXmlReader::finish(std::vector<CString>* includes)
{
    if (!handler_) {
        LogPrintf(u"data.xml: no bytes");
        return false;
    }
    if (refused_)
        return false;
    if (!reader_.finish(*handler_)) {
        refused_ = true;
        LogPrintf(u"data.xml: the document is refused");
        return false;
    }
    if (includes)
        *includes = handler_->getIncludes();
    return true;
}

bool LoadInstallDataXml(InstallData& project, const std::vector<BYTE>& bytes, std::vector<CString>* includes)
{
    // For an empty buffer feed answers true and finish answers false, because no handler was made.
    InstallDataXmlReader reader(project);
    return reader.feed(bytes.data(), bytes.size()) && reader.finish(includes);
}
