#include "source/kx/core/xml/InstallDataXml.h"

#include "source/kx/core/xml/InstallDataXmlHandler.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

bool LoadInstallDataXml(InstallData& project, const std::vector<BYTE>& bytes, std::vector<CString>* includes)
{
    if (bytes.empty()) {
        LogPrintf(u"data.xml: no bytes");
        return false;
    }
    if (std::shared_ptr<Feature> features = project.getFeatureRoot())
        features->clearSubFeatures();
    InstallDataXmlHandler handler(project);
    XmlReader reader;
    if (!reader.setBuffer(bytes.data(), bytes.size()) || !reader.parse(handler)) {
        LogPrintf(u"data.xml: the document is refused");
        return false;
    }
    if (includes)
        *includes = handler.getIncludes();
    return true;
}
