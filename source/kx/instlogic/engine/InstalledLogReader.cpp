/*
 * Fills an InstalledLog from the events of an XML parse. startElement offers each element to the
 * header, tree, component and variable handlers in turn, then to the registry and IIS readers; a
 * handler claims a name through `handled`, and a false result refuses the document. Elements with
 * nested parts stay open in members until endElement, which joins features, extensions,
 * associations and variables to their owners. Names are matched without regard to the parent
 * element, so a new element must not reuse a name known here.
 */
#include "source/kx/instlogic/engine/InstalledLogReader.h"

#include "source/kx/core/model/components/EnvironmentVariable.h"
#include "source/kx/core/model/components/FeatureScript.h"
#include "source/kx/core/model/components/FileAssociation.h"
#include "source/kx/core/model/components/FileExtension.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/variables/InstallerVariable.h"
#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/PayloadEntryXml.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Returns false so that a handler can log and refuse in one statement. The name goes through
// xmlNameText because %hs needs a terminated string, which a string_view does not promise.
bool refuse(std::string_view element, const char* reason)
{
    LogPrintf(u"InstalledLog: element %hs refused: %hs", xmlNameText(element).c_str(), reason);
    return false;
}

// A text that is no version list reads as 5.1.
VersionNumber versionOrDefault(const CString& text)
{
    VersionNumber version;
    if (!parseVersion(version, text))
        version = VersionNumber(std::vector<std::int32_t> {5, 1});
    return version;
}

}  // namespace

InstalledLogReader::InstalledLogReader(InstalledLog& log) : log_(log)
{
    log_.features_.clear();
    log_.featuresByName_.clear();
    log_.pendingPaths_.clear();
    // Qualified because log_.clear() would be the log's own, which resets the other fields and
    // leaves the variables in place.
    log_.VariableTable::clear();
    // A document without a Capabilities element thus reads as 0, whereas a new log starts with 1.
    log_.capabilities_ = 0;
    registry_.root = log_.registry_;
}

bool InstalledLogReader::startElement(std::string_view name, Attributes attributes, const CString& text)
{
    // The outermost element counts as depth 1, so a chain of 1000 passes and the next one is
    // refused. endElement takes the level off again.
    if (++depth_ > INSTALLED_LOG_MAX_DEPTH)
        return refuse(name, "nested too deeply");
    readElement_ = true;
    bool handled = false;
    bool result = startHeaderElement(name, attributes, text, handled);
    if (!handled)
        result = startTreeElement(name, attributes, handled);
    if (!handled)
        result = startComponentElement(name, attributes, handled);
    if (!handled)
        result = startVariableElement(name, attributes, text, handled);
    if (handled)
        return result;
    if (!readRegistryStartElement(registry_, name, attributes))
        return false;
    if (IisXmlReader::isIisElement(name)) {
        if (!feature_)
            return refuse(name, "outside a feature");
        return iis_.startElement(feature_, name, attributes);
    }
    // Containers such as data, Features or Content end here: they have no effect of their own, but
    // their children are still read.
    return true;
}

bool InstalledLogReader::startHeaderElement(std::string_view name, Attributes attributes, const CString& text,
                                            bool& handled)
{
    handled = true;
    // The text comes with the start event, so a simple field is set at once. LocaleId is only kept
    // aside, cut to 16 bits, and reaches the log with the Name that follows it.
    if (xmlNameEquals(name, "Installer"))
        log_.installerVersion_ = versionOrDefault(text);
    else if (xmlNameEquals(name, "MinAuto"))
        log_.minAutoVersion_ = versionOrDefault(text);
    else if (xmlNameEquals(name, "InstalledProgramVersion"))
        log_.programVersion_ = versionOrDefault(text);
    else if (xmlNameEquals(name, "InstalledProgramRevisionNumber"))
        parseVersion(log_.revisionNumber_, text);  // an unreadable number keeps the field as it was
    else if (xmlNameEquals(name, "Capabilities"))
        log_.capabilities_ = xmlDecimal(text);
    else if (xmlNameEquals(name, "InstalledProgramName"))
        log_.programName_ = text;
    else if (xmlNameEquals(name, "Owner"))
        log_.owner_ = text;
    else if (xmlNameEquals(name, "InstallationTargetDir"))
        log_.targetDir_ = text;
    else if (xmlNameEquals(name, "InstalledProgramDailyBuild"))
        log_.dailyBuild_ = xmlTextIs(text, u"Yes");
    else if (xmlNameEquals(name, "InstalledForAllUsers"))
        log_.forAllUsers_ = text == CString(u"Yes");
    else if (xmlNameEquals(name, "LocaleId"))
        pendingLocaleId_ = static_cast<std::uint16_t>(xmlDecimal(text));
    else if (xmlNameEquals(name, "Name"))
        log_.setLanguage(pendingLocaleId_, text);
    else if (xmlNameEquals(name, "Eula"))
        return startEula(attributes, text);
    else if (xmlNameEquals(name, "PendingPath"))
        log_.pendingPaths_.push_back(text);
    else
        handled = false;
    return true;
}

bool InstalledLogReader::startEula(Attributes attributes, const CString& text)
{
    // A licence is written with both Digest and LocaleId. With fewer attributes, or an empty
    // digest, the element is skipped without failing the document.
    if (attributes.size() < 2)
        return true;
    const CString digest = xmlAttributeText(attributes, "Digest");
    if (digest.IsEmpty())
        return true;
    auto eula = Feature::create();
    eula->setName(text);
    eula->setDigest(digest);
    eula->setLocaleId(static_cast<std::uint16_t>(xmlDecimal(xmlAttributeText(attributes, "LocaleId"))));
    log_.eula_ = eula;
    return true;
}

bool InstalledLogReader::startTreeElement(std::string_view name, Attributes attributes, bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "Feature")) {
        openFolders_.clear();
        feature_ = Feature::create();
        if (!readFeatureAttributes(attributes, *feature_))
            return refuse(name, "with attributes that cannot be read");
        // From here to the end of the element, registry keys belong to this feature. Keys still
        // open under the former root are forgotten, or values could land in the wrong tree.
        registry_.root = feature_->getRegistry();
        registry_.openKeys.clear();
        return true;
    }
    if (xmlNameEquals(name, "Folder")) {
        if (attributes.empty() || !feature_)
            return refuse(name, attributes.empty() ? "without attributes" : "outside a feature");
        auto folder = FileList::create(xmlAttributeText(attributes, "Name"));
        folder->setFlags(static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "Flags"))));
        // A folder directly under the feature goes into its content tree, a deeper one into the
        // innermost open folder. With "C:" and "app" open, the next Folder or File becomes a child
        // of "app".
        if (openFolders_.empty())
            feature_->addFile(folder);
        else
            openFolders_.back()->addChild(folder);
        openFolders_.push_back(folder);
        return true;
    }
    if (xmlNameEquals(name, "File")) {
        if (attributes.empty() || openFolders_.empty())
            return refuse(name, attributes.empty() ? "without attributes" : "outside a folder");
        auto file = FileComponent::create(xmlAttributeText(attributes, "Name"));
        file->setFlags(static_cast<std::uint32_t>(xmlDecimal(xmlAttributeText(attributes, "Flags"))));
        openFolders_.back()->addChild(file);
        return true;
    }
    handled = false;
    return false;
}

bool InstalledLogReader::startComponentElement(std::string_view name, Attributes attributes, bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "FileExtension")) {
        if (!association_ || extension_)
            return refuse(name, association_ ? "inside another one" : "outside a file association");
        extension_ = std::make_shared<FileExtension>();
        return readFileExtension(attributes, *extension_);
    }
    if (xmlNameEquals(name, "FileAction")) {
        if (!extension_)
            return refuse(name, "outside a file extension");
        return readFileAction(attributes, *extension_);
    }
    const bool component = xmlNameEquals(name, "Shortcut") || xmlNameEquals(name, "EnvironmentVar") ||
                           xmlNameEquals(name, "FeatureScript") || xmlNameEquals(name, "FileAssociation");
    // A name that is none of this handler's has to pass on unclaimed before the feature check, or
    // variable and registry elements outside a feature would be refused.
    if (!component) {
        handled = false;
        return false;
    }
    if (!feature_)
        return refuse(name, "outside a feature");
    if (xmlNameEquals(name, "Shortcut")) {
        auto shortcut = std::make_shared<Shortcut>();
        return readShortcut(attributes, *shortcut) && feature_->addShortcut(shortcut);
    }
    if (xmlNameEquals(name, "EnvironmentVar")) {
        auto variable = std::make_shared<EnvironmentVariable>();
        if (!readEnvironmentVariable(attributes, *variable))
            return refuse(name, "with attributes that cannot be read");
        feature_->addEnvironmentVariable(variable);
        return true;
    }
    if (xmlNameEquals(name, "FeatureScript")) {
        auto script = std::make_shared<FeatureScript>();
        if (!readFeatureScript(attributes, *script))
            return refuse(name, "with attributes that cannot be read");
        feature_->addScript(script);
        return true;
    }
    if (association_)
        return refuse(name, "inside another one");
    // Stays open for the FileExtension elements inside it and is joined to the feature at its end
    // tag; shortcuts, environment variables and scripts are complete with their attributes and are
    // added at once.
    association_ = std::make_shared<FileAssociation>();
    return readFileAssociation(attributes, *association_);
}

bool InstalledLogReader::startVariableElement(std::string_view name, Attributes attributes, const CString& text,
                                              bool& handled)
{
    handled = true;
    if (xmlNameEquals(name, "InstallerVariable")) {
        const CString variableName = xmlAttributeText(attributes, "name");
        if (pendingVariable_ || variableName.IsEmpty())
            return refuse(name, pendingVariable_ ? "inside another one" : "without a name");
        pendingVariable_ = std::make_shared<InstallerVariable>();
        pendingVariable_->setName(variableName);
        pendingVariable_->setPersistent(xmlAttributeText(attributes, "persistent") == CString(u"yes"));
        return true;
    }
    if (xmlNameEquals(name, "Definition")) {
        const CString* platform = findXmlAttribute(attributes, "platform");
        // A missing platform attribute is treated like a name that gives PLATFORM_UNKNOWN: both
        // are refused below.
        const PlatformId id = platform ? platformIdFromName(*platform) : PLATFORM_UNKNOWN;
        if (!pendingVariable_ || id == PLATFORM_UNKNOWN)
            return refuse(name, pendingVariable_ ? "names no platform" : "outside an installer variable");
        // Each Definition goes into the same open variable, under its platform and whether it is
        // for the current user.
        pendingVariable_->setValue(id, xmlAttributeText(attributes, "user") == CString(u"current"), text);
        return true;
    }
    handled = false;
    return false;
}

bool InstalledLogReader::endElement(std::string_view name)
{
    if (depth_ > 0)
        --depth_;
    if (xmlNameEquals(name, "Feature")) {
        // The feature enters the log only now, with its content complete, so one cut short by a
        // refused element is not listed. A later feature of the same name replaces an earlier one.
        log_.addFeature(feature_);
        feature_.reset();
        openFolders_.clear();
        // The feature's root must not stay selected: the log's own registry elements come after
        // the features.
        registry_.root = log_.registry_;
        registry_.openKeys.clear();
        return true;
    }
    if (xmlNameEquals(name, "Folder")) {
        if (!openFolders_.empty())
            openFolders_.pop_back();
        return true;
    }
    if (xmlNameEquals(name, "FileExtension")) {
        // Joined at the end, once its FileAction elements have been read into it.
        if (association_ && extension_)
            association_->addExtension(extension_);
        extension_.reset();
        return true;
    }
    if (xmlNameEquals(name, "FileAssociation")) {
        if (feature_ && association_)
            feature_->addFileAssociation(association_);
        association_.reset();
        return true;
    }
    if (xmlNameEquals(name, "InstallerVariable")) {
        // Added only here, when its definitions are in place.
        if (pendingVariable_)
            log_.add(pendingVariable_);
        pendingVariable_.reset();
        return true;
    }
    if (xmlNameEquals(name, "WebSite"))
        return iis_.endWebSite();
    // The remaining end tags, those of plain containers included, go to the registry reader, which
    // shares its root and open keys with the start calls through registry_.
    return readRegistryEndElement(registry_, name);
}
