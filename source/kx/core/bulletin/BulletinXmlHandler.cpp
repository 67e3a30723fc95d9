/*
 * Turns the start and end events of the XML reader into versions, features, installers and
 * variables of an UpdateBulletin. parseBulletinXml runs the reader over a handler, whose
 * startElement sends each element to a start method by name. Those methods share the open version,
 * merge project and installer variable as state, and check it to refuse elements in the wrong
 * place. Objects are mostly added to the bulletin or version as soon as their start element is
 * read and filled by the elements that follow; an installer variable is added at its end, and
 * sorting and the language list wait for the end of the version.
 */
#include "source/kx/core/bulletin/BulletinXmlHandler.h"

#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/InstallerType.h"
#include "source/kx/core/xml/InstallerVariableXml.h"
#include "source/kx/core/xml/PayloadEntryXml.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// Returns false in every case, so that a caller can log and refuse in one return statement. The
// strings are narrow while the format is wide, hence %hs.
bool refuseBulletin(const char* element, const char* reason)
{
    LogPrintf(u"Update bulletin: %hs %hs", element, reason);
    return false;
}

// Seconds since 1970, as the timestamps of the bulletin count.
Timestamp currentTimestamp()
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301 ticks of 100 nanoseconds, which are then
    // converted to Unix time.
    const std::int64_t fileTime =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return Timestamp(fileTimeToUnixTime(fileTime));
}

}  // namespace

CString resolveBulletinUrl(const CString& bulletinLocation, const CString& url)
{
    if (url.GetLength() >= 7 && url.Left(7).CompareNoCase(u"http://") == 0)
        return url;
    CString resolved = resolveRelativePath(getFolderPath(bulletinLocation), url);
    resolved.Replace(u'\\', u'/');
    return resolved;
}

BulletinXmlHandler::BulletinXmlHandler(UpdateBulletin& bulletin, const CString& location, bool sortFeatures,
                                       bool acceptInstallerVer)
    : bulletin_(bulletin), location_(location), sortFeatures_(sortFeatures), acceptInstallerVer_(acceptInstallerVer)
{
}

CString BulletinXmlHandler::resolve(const CString& url) const
{
    return resolveBulletinUrl(location_, url);
}

// An open merge project takes precedence over its version, so features between its start and end
// go to the project and not to the version's own list. Null when neither is open, which callers
// must check before use.
std::vector<std::shared_ptr<Feature>>* BulletinXmlHandler::containerFeatures()
{
    if (mergeProject_)
        return &mergeProject_->features;
    return version_ ? &version_->features() : nullptr;
}

// The two groups of names are tried in turn, and `handled` tells "refused" from "not one of mine".
// An element known to neither group is accepted and ignored, so that additional elements do not
// stop the parse.
bool BulletinXmlHandler::startElement(std::string_view name, Attributes attributes, const CString& text)
{
    bool handled = false;
    bool result = startVersionElement(name, attributes, text, handled);
    if (!handled)
        result = startBulletinElement(name, attributes, text, handled);
    return handled ? result : true;
}

// Sets `handled` first and clears it only when no name matched; a new element must therefore be
// tested above the last two lines.
bool BulletinXmlHandler::startVersionElement(std::string_view name, Attributes attributes, const CString& text,
                                             bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "Version"))
        return startVersion(attributes);
    if (xmlNameEquals(name, "ReleaseNotes")) {
        if (!version_)
            return refuseBulletin("ReleaseNotes", "outside a version");
        version_->setReleaseNotes(text);
        return true;
    }
    if (xmlNameEquals(name, "FullInstaller"))
        return startFullInstaller(attributes);
    if (xmlNameEquals(name, "Feature"))
        return startFeature(attributes);
    if (xmlNameEquals(name, "ComponentFeature"))
        return startComponentFeature(text);
    if (xmlNameEquals(name, "UserFolder"))
        return startUserFolder(attributes);
    if (xmlNameEquals(name, "InstallerVariable"))
        return startInstallerVariable(attributes);
    if (xmlNameEquals(name, "Definition"))
        return startDefinition(attributes, text);
    if (xmlNameEquals(name, "MergeProject"))
        return startMergeProject(attributes);
    handled = false;
    return false;
}

bool BulletinXmlHandler::startBulletinElement(std::string_view name, Attributes attributes, const CString& text,
                                              bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "EmptyInstaller"))
        return startEmptyInstaller(attributes);
    if (xmlNameEquals(name, "InstallerLanguage"))
        return startInstallerLanguage(attributes);
    if (xmlNameEquals(name, "Installer"))
        return startInstaller(attributes);
    if (xmlNameEquals(name, "BulletinStatus")) {
        if (xmlTextIs(text, u"OnlyPlatformIndependent"))
            bulletin_.setStatus(BULLETIN_STATUS_ONLY_PLATFORM_INDEPENDENT);
        else if (xmlTextIs(text, u"Rejected"))
            bulletin_.setStatus(BULLETIN_STATUS_REJECTED);
        else
            bulletin_.setStatus(BULLETIN_STATUS_NORMAL);
        return true;
    }
    handled = false;
    return false;
}

// Opens a version and closes any merge project, so that following features go to the new version.
bool BulletinXmlHandler::startVersion(Attributes attributes)
{
    if (attributes.empty())
        return refuseBulletin("Version", "without attributes");
    VersionNumber version;
    if (!parseVersion(version, xmlAttributeText(attributes, "Ver")))
        return refuseBulletin("Version", "without a valid \"Ver\"");
    VersionNumber revision;
    const CString* revisionText = findXmlAttribute(attributes, "RevNum");
    // A missing or empty "RevNum" leaves the revision empty; only a text that is present and
    // unreadable refuses the version.
    if (revisionText && !revisionText->IsEmpty() && !parseVersion(revision, *revisionText))
        return refuseBulletin("Version", "with an invalid \"RevNum\"");
    version_ = std::make_shared<BulletinVersion>(version, revision);
    mergeProject_.reset();
    // Added before its contents are read. The bulletin and version_ share the object, so later
    // elements still reach it, and a parse that stops midway leaves a partly filled version
    // behind.
    bulletin_.addVersion(version_);
    return true;
}

// An entry whose platform mask is empty is skipped without an error, whereas a missing version or
// too few attributes stop the parse.
bool BulletinXmlHandler::startFullInstaller(Attributes attributes)
{
    if (!version_)
        return refuseBulletin("FullInstaller", "outside a version");
    if (attributes.size() < 3)
        return refuseBulletin("FullInstaller", "with fewer than three attributes");
    BulletinFullInstaller installer;
    installer.configuration.targetPlatformMask =
            platformMaskFromNames(xmlAttributeText(attributes, "prog-platform-mask"));
    // An installer for no target platform is never offered.
    if (installer.configuration.targetPlatformMask == 0)
        return true;
    installer.configuration.installerPlatform =
            static_cast<std::int32_t>(installerPlatFromName(xmlAttributeText(attributes, "inst-platform")));
    installer.configuration.installerType =
            static_cast<std::int32_t>(installerTypeFromName(xmlAttributeText(attributes, "inst-type")));
    installer.url = resolve(xmlAttributeText(attributes, "url"));
    installer.size = static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "size")));
    version_->addFullInstaller(installer);
    return true;
}

// Nested features are not kept as a tree: each is appended to the same list in document order, and
// only the depth is counted.
bool BulletinXmlHandler::startFeature(Attributes attributes)
{
    std::vector<std::shared_ptr<Feature>>* features = containerFeatures();
    if (!features)
        return refuseBulletin("Feature", "outside a version");
    if (attributes.size() <= 2)
        return refuseBulletin("Feature", "with fewer than three attributes");
    // The depth is still that of the enclosing features here, so 1000 nested levels pass and the
    // 1001st is refused.
    if (featureDepth_ >= BULLETIN_MAX_FEATURE_DEPTH)
        return refuseBulletin("Feature", "nested too deeply");
    std::shared_ptr<Feature> feature = Feature::create();
    if (!readFeatureAttributes(attributes, *feature))
        return refuseBulletin("Feature", "with refused attributes");
    // A feature without a package keeps its empty location.
    if (!feature->getUrl().IsEmpty())
        feature->setUrl(resolve(feature->getUrl()));
    features->push_back(feature);
    // Gathers the languages of merge project features too, since the set belongs to the whole
    // version. endVersion hands it over.
    if (feature->hasLocaleId())
        localeIds_.insert(feature->getLocaleId());
    // Raised only after the feature is accepted; the matching end element lowers it again.
    ++featureDepth_;
    return true;
}

bool BulletinXmlHandler::startComponentFeature(const CString& text)
{
    std::vector<std::shared_ptr<Feature>>* features = containerFeatures();
    if (!features || features->empty())
        return refuseBulletin("ComponentFeature", "before any feature");
    // Goes to the feature started last, which relies on the list still being in document order.
    // This is why sorting waits for the end of the version.
    features->back()->addComponentFeature(text);
    return true;
}

bool BulletinXmlHandler::startUserFolder(Attributes attributes)
{
    if (!version_)
        return refuseBulletin("UserFolder", "outside a version");
    if (attributes.size() < 3)
        return refuseBulletin("UserFolder", "with fewer than three attributes");
    auto folder = makeUserFolder(xmlAttributeText(attributes, "name"), xmlAttributeText(attributes, "defWindows"),
                                 xmlAttributeText(attributes, "defController"));
    if (!folder)
        return refuseBulletin("UserFolder", "without a name");
    // User folders are kept in the same table as the installer variables, so they count in
    // getInstallerVariableCount.
    version_->addInstallerVariable(std::move(folder));
    return true;
}

bool BulletinXmlHandler::startInstallerVariable(Attributes attributes)
{
    if (!version_)
        return refuseBulletin("InstallerVariable", "outside a version");
    // A non-null result is the reason for refusal. The variable stays in pendingVariable_ to
    // receive its definitions and joins the version only at its end element.
    const char* refused = startInstallerVariableElement(attributes, pendingVariable_);
    return refused ? refuseBulletin("InstallerVariable", refused) : true;
}

bool BulletinXmlHandler::startDefinition(Attributes attributes, const CString& text)
{
    if (!version_)
        return refuseBulletin("Definition", "outside a version");
    // The pointer is null when no installer variable is open.
    const char* refused = startDefinitionElement(attributes, text, pendingVariable_.get());
    return refused ? refuseBulletin("Definition", refused) : true;
}

bool BulletinXmlHandler::startMergeProject(Attributes attributes)
{
    if (!version_)
        return refuseBulletin("MergeProject", "outside a version");
    // The attribute is taken by position: "name" must come first, even if it also appears later.
    if (attributes.empty() || !xmlNameEquals(attributes.front().name, "name"))
        return refuseBulletin("MergeProject", "without \"name\" as its first attribute");
    auto project = std::make_shared<BulletinMergeProject>();
    project->name = attributes.front().value;
    // The version and mergeProject_ share the project, so features read afterwards appear in the
    // one the version already holds.
    version_->addMergeProject(project);
    mergeProject_ = project;
    return true;
}

// Belongs to the bulletin itself and is refused while a version is open. The platform is checked
// before the download, so an unknown platform stops the parse even for an entry that would
// otherwise be skipped.
bool BulletinXmlHandler::startEmptyInstaller(Attributes attributes)
{
    if (version_)
        return refuseBulletin("EmptyInstaller", "inside a version");
    if (attributes.empty())
        return refuseBulletin("EmptyInstaller", "without attributes");
    const CString* revision = findXmlAttribute(attributes, "revision");
    if (!revision)
        return refuseBulletin("EmptyInstaller", "without \"revision\"");
    const PlatformId platform = platformIdFromName(xmlAttributeText(attributes, "platform"));
    if (platform == PLATFORM_UNKNOWN)
        return refuseBulletin("EmptyInstaller", "names no platform");
    auto installer = std::make_shared<BulletinEmptyInstaller>();
    installer->revision = xmlDecimal(*revision);
    installer->platform = platform;
    installer->size = static_cast<std::uint64_t>(xmlDecimal64(xmlAttributeText(attributes, "size")));
    installer->digest = xmlAttributeText(attributes, "digest");
    installer->timestamp = Timestamp(xmlDecimal64(xmlAttributeText(attributes, "timestamp")));
    installer->url = xmlAttributeText(attributes, "url");
    installer->updateMask = static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "updateMask")));
    // An entry without a download is of no use.
    if (installer->url.IsEmpty() || installer->size == 0)
        return true;
    installer->url = resolve(installer->url);
    // A missing or zero timestamp is replaced by the time of reading, so such an entry gets a
    // different timestamp on each parse.
    if (installer->timestamp.getSeconds() == 0)
        installer->timestamp = currentTimestamp();
    bulletin_.addEmptyInstaller(installer);
    return true;
}

bool BulletinXmlHandler::startInstallerLanguage(Attributes attributes)
{
    if (version_)
        return refuseBulletin("InstallerLanguage", "inside a version");
    if (attributes.size() < 3)
        return refuseBulletin("InstallerLanguage", "with fewer than three attributes");
    auto language = std::make_shared<BulletinInstallerLanguage>();
    language->localeId = static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "localeID")));
    language->digest = xmlAttributeText(attributes, "digest");
    language->url = xmlAttributeText(attributes, "url");
    if (!language->url.IsEmpty())
        language->url = resolve(language->url);
    // Locale 0 marks an entry without a usable language; it is dropped without stopping the parse.
    if (language->localeId != 0)
        bulletin_.addInstallerLanguage(language);
    return true;
}

// The version must be the first attribute. acceptInstallerVer_ only admits a second name for it,
// and the value is parsed in the same way.
bool BulletinXmlHandler::startInstaller(Attributes attributes)
{
    const bool named =
            !attributes.empty() && (xmlNameEquals(attributes.front().name, "InstallerVersion") ||
                                    (acceptInstallerVer_ && xmlNameEquals(attributes.front().name, "InstallerVer")));
    if (!named)
        return refuseBulletin("Installer", "without the installer version as its first attribute");
    VersionNumber version;
    if (!parseVersion(version, attributes.front().value))
        return refuseBulletin("Installer", "with an invalid version");
    bulletin_.setInstallerVersion(version);
    return true;
}

// Undoes the state set by the start methods. End elements without state of their own are accepted.
bool BulletinXmlHandler::endElement(std::string_view name)
{
    if (xmlNameEquals(name, "Version"))
        return endVersion();
    if (xmlNameEquals(name, "Feature")) {
        // The depth is unsigned; lowering it from 0 would wrap to a huge number and make
        // startFeature refuse every later feature.
        if (featureDepth_ > 0)
            --featureDepth_;
        return true;
    }
    if (xmlNameEquals(name, "InstallerVariable")) {
        if (!pendingVariable_ || !version_)
            return refuseBulletin("InstallerVariable", "ends without one open");
        // Added only now, when its definitions have been read. The reset lets endVersion tell that
        // no variable was left open.
        version_->addInstallerVariable(pendingVariable_);
        pendingVariable_.reset();
        return true;
    }
    if (xmlNameEquals(name, "MergeProject")) {
        if (!version_ || !mergeProject_)
            return refuseBulletin("MergeProject", "ends without one open");
        mergeProject_.reset();
    }
    return true;
}

bool BulletinXmlHandler::endVersion()
{
    if (pendingVariable_)
        return refuseBulletin("Version", "ends with an installer variable open");
    if (version_) {
        if (sortFeatures_)
            version_->sortFeatures();
        // The set is ordered and free of duplicates, which gives the ascending, unique list
        // BulletinVersion promises: locales 1033, 1031, 1033 become 1031, 1033. It must be copied
        // before the clear below, which keeps languages from leaking into the next version.
        version_->setLanguageIds(std::vector<std::uint16_t>(localeIds_.begin(), localeIds_.end()));
    }
    localeIds_.clear();
    version_.reset();
    mergeProject_.reset();
    return true;
}

// The handler writes straight into `bulletin`, so after a false result it may hold part of the
// document and should not be taken as complete.
bool parseBulletinXml(UpdateBulletin& bulletin, const std::vector<BYTE>& bytes, const CString& location,
                      bool sortFeatures, bool acceptInstallerVer)
{
    if (bytes.empty()) {
        LogPrintf(u"Update bulletin: no bytes");
        return false;
    }
    BulletinXmlHandler handler(bulletin, location, sortFeatures, acceptInstallerVer);
    XmlReader reader;
    if (!reader.setBuffer(bytes.data(), bytes.size()) || !reader.parse(handler)) {
        LogPrintf(u"Update bulletin from %s: the document is refused", location.GetString());
        return false;
    }
    // A well-formed document can still bring no version; that counts as a failure too.
    if (bulletin.getVersionCount() == 0) {
        LogPrintf(u"Update bulletin from %s: no version", location.GetString());
        return false;
    }
    return true;
}
