// Reads "data.xml" into a project's InstallData. Every element is recognised by its name wherever
// it stands; what it does depends on what is open (feature, folder, platform, custom action,
// custom page). A refused element stops the parse with the reason logged; what was read before
// stays in the project.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/model/registry/RegistryXmlReader.h"
#include "source/kx/core/xml/CustomPageXmlReader.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

// Features and folders nested deeper than this are refused, so that walking a tree that was read
// never recurses deeper.
constexpr size_t INSTALL_DATA_MAX_DEPTH = 1000;

class InstallDataXmlHandler : public XmlHandler {
public:
    explicit InstallDataXmlHandler(InstallData& project);

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override;
    bool endElement(std::string_view name) override;

    // The texts of the "IncludeFile" elements, in order.
    const std::vector<CString>& getIncludes() const { return includes_; }

private:
    using Attributes = std::span<const XmlAttribute>;

    bool startProjectElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startVariableElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startEntryElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startComponentElement(std::string_view name, Attributes attributes, bool& handled);
    bool startBannerElement(std::string_view name, Attributes attributes, bool& handled);

    bool startLegacyProperty(std::string_view name, const CString& text, bool& handled);
    bool startPlatform(Attributes attributes);
    bool startVariable(Attributes attributes);
    bool startFeature(Attributes attributes);
    bool startFolder(Attributes attributes);
    bool startFile(Attributes attributes);
    bool startCustomAction(Attributes attributes);
    bool startLanguageTemplate(Attributes attributes);
    bool startInstallerVariable(Attributes attributes);
    bool startDefinition(Attributes attributes, const CString& text);
    bool startAvailablePlatforms(const CString& text);
    bool endFeature();

    // The feature that components go to; logs and gives null when none is open.
    std::shared_ptr<Feature> openFeature(std::string_view element) const;
    void aimAt(const std::shared_ptr<Feature>& feature);

    InstallData& project_;
    RegistryReaderState registry_;
    std::vector<std::shared_ptr<Feature>> openFeatures_;
    std::vector<std::shared_ptr<FileEntryBase>> openFolders_;
    std::shared_ptr<SupportedPlatform> platform_;
    PropertySet* variableTarget_;
    std::shared_ptr<CustomAction> action_;
    std::shared_ptr<Folder> currentEntry_;
    std::shared_ptr<BannerElement> banner_;
    std::shared_ptr<FileAssociation> association_;
    std::shared_ptr<FileExtension> extension_;
    IisXmlReader iis_;
    std::shared_ptr<InstallerVariable> pendingVariable_;
    bool insideRedistributables_ = false;
    std::vector<CString> includes_;
    CustomPageXmlReader pages_;
};
