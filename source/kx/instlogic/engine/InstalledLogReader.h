// Reads "InstalledLog.xml" into an InstalledLog, element by element as they start and end. A
// refused element stops the reading with the reason logged; what was read before stays.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "source/kx/core/model/registry/RegistryXmlReader.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

class FileAssociation;
class FileEntryBase;
class FileExtension;
class Feature;
class InstalledLog;
class InstallerVariable;

class InstalledLogReader : public XmlHandler {
public:
    // Empties the features, the pending paths and the variables of the log, and sets its
    // capabilities to 0 so that a file without them reads as 0.
    explicit InstalledLogReader(InstalledLog& log);

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override;
    bool endElement(std::string_view name) override;
    // Some element was read: a text without any (empty, or not XML at all) is no installed log.
    bool hasReadElement() const { return readElement_; }

private:
    using Attributes = std::span<const XmlAttribute>;

    bool startHeaderElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startTreeElement(std::string_view name, Attributes attributes, bool& handled);
    bool startComponentElement(std::string_view name, Attributes attributes, bool& handled);
    bool startVariableElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startEula(Attributes attributes, const CString& text);

    InstalledLog& log_;
    size_t depth_ = 0;
    bool readElement_ = false;
    std::uint16_t pendingLocaleId_ = 0;
    std::shared_ptr<Feature> feature_;
    std::vector<std::shared_ptr<FileEntryBase>> openFolders_;
    std::shared_ptr<FileAssociation> association_;
    std::shared_ptr<FileExtension> extension_;
    std::shared_ptr<InstallerVariable> pendingVariable_;
    RegistryReaderState registry_;
    IisXmlReader iis_;
};
