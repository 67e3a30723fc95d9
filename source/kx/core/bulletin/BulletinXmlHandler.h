// Reads the update bulletin ("last_bulletin.xml" and its downloads) into an UpdateBulletin.
// Elements are recognised by their exact names; what they do depends on the version, merge
// project and installer variable that are open. A refused element stops the parse with the
// reason logged; what was read before stays in the bulletin.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "zellibs/zelutils/xml/XmlHandler.h"

// Features nested deeper than this are refused.
constexpr size_t BULLETIN_MAX_FEATURE_DEPTH = 1000;

class BulletinXmlHandler : public XmlHandler {
public:
    // `location` is where the bulletin itself was published: relative locations in it are taken
    // from its folder. With `sortFeatures` each version's features are sorted by name at its end;
    // with `acceptInstallerVer` the installer version may also stand in "InstallerVer".
    BulletinXmlHandler(UpdateBulletin& bulletin, const CString& location, bool sortFeatures, bool acceptInstallerVer);

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override;
    bool endElement(std::string_view name) override;

private:
    using Attributes = std::span<const XmlAttribute>;

    bool startVersionElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startBulletinElement(std::string_view name, Attributes attributes, const CString& text, bool& handled);
    bool startVersion(Attributes attributes);
    bool startFullInstaller(Attributes attributes);
    bool startFeature(Attributes attributes);
    bool startComponentFeature(const CString& text);
    bool startUserFolder(Attributes attributes);
    bool startInstallerVariable(Attributes attributes);
    bool startDefinition(Attributes attributes, const CString& text);
    bool startMergeProject(Attributes attributes);
    bool startEmptyInstaller(Attributes attributes);
    bool startInstallerLanguage(Attributes attributes);
    bool startInstaller(Attributes attributes);
    bool endVersion();
    std::vector<std::shared_ptr<Feature>>* containerFeatures();
    CString resolve(const CString& url) const;

    UpdateBulletin& bulletin_;
    CString location_;
    bool sortFeatures_;
    bool acceptInstallerVer_;
    std::shared_ptr<BulletinVersion> version_;
    std::shared_ptr<BulletinMergeProject> mergeProject_;
    std::shared_ptr<InstallerVariable> pendingVariable_;
    std::set<std::uint16_t> localeIds_;
    size_t featureDepth_ = 0;
};

// `url` as a location: a text beginning with "http://" (without regard to case) as it stands;
// anything else relative to the folder of `bulletinLocation`, with forward slashes throughout.
CString resolveBulletinUrl(const CString& bulletinLocation, const CString& url);

// False for no bytes, a refused document or one without any "Version", with the reason logged.
bool parseBulletinXml(UpdateBulletin& bulletin, const std::vector<BYTE>& bytes, const CString& location,
                      bool sortFeatures, bool acceptInstallerVer);
