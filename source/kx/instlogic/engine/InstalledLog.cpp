/*
 * Holds one installation's data in memory and turns it into XML and back. writeXml streams the
 * fields element by element; parse hands the bytes to an InstalledLogReader, which fills the
 * fields directly. The two must agree on element names and order, since the reader refuses
 * misplaced elements. Features live in a list, which sets the order of writing, and in a map by
 * name for lookup; addFeature and removeFeature change both together.
 */
#include "source/kx/instlogic/engine/InstalledLog.h"

#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/registry/RegistryValue.h"
#include "source/kx/core/model/registry/RegistryXmlWriter.h"
#include "source/kx/core/xml/ComponentXml.h"
#include "source/kx/core/xml/IisXmlReader.h"
#include "source/kx/core/xml/InstallDataXmlWriter.h"
#include "source/kx/core/xml/PayloadEntryXml.h"
#include "source/kx/instlogic/engine/InstalledLogReader.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

void textElement(XmlWriter& writer, const char* name, const CString& text)
{
    writer.startElement(name);
    writer.writeText(text.GetString());
    writer.endElement(name);
}

const char* yesNo(bool value)
{
    return value ? "Yes" : "No";
}

void narrowElement(XmlWriter& writer, const char* name, const char* text)
{
    writer.startElement(name);
    writer.writeNarrowText(text);
    writer.endElement(name);
}

// The log keeps only names and flags of the files; the top level holds folders only.
void writeEntry(XmlWriter& writer, const FileEntryBase& entry)
{
    const char* element = entry.isFile() ? "File" : "Folder";
    writer.startElement(element);
    writer.addAttribute("Name", entry.getName().GetString());
    writer.addAttribute("Flags", uintToString(entry.getFlags()).GetString());
    for (int i = 0; i < entry.getChildCount(); ++i)
        writeEntry(writer, *entry.getChild(i));
    writer.endElement(element);
}

void writeFeature(XmlWriter& writer, const Feature& feature)
{
    writer.startElement("Feature");
    writeFeatureAttributes(writer, feature, nullptr, false);
    writer.startElement("Content");
    // The tree node itself gets no element. Its children must be folders, because the reader
    // refuses a File that stands outside a Folder.
    const std::shared_ptr<FileList>& tree = feature.getContentTree();
    for (int i = 0; i < tree->getChildCount(); ++i)
        writeEntry(writer, *tree->getChild(i));
    writer.endElement("Content");
    writeShortcuts(writer, feature);
    // Stands inside the Feature element so that the reader puts these keys into the feature's
    // registry and not into the log's.
    writeRegistryXml(writer, *feature.getRegistry());
    writeEnvironmentVariables(writer, feature);
    writeFileAssociations(writer, feature);
    writeFeatureScripts(writer, feature);
    if (feature.getIisSettings().hasEntries())
        writeIisSettings(writer, feature.getIisSettings());
    writer.endElement("Feature");
}

}  // namespace

InstalledLog::InstalledLog()
{
    clear();
}

InstalledLog::~InstalledLog() = default;

void InstalledLog::clear()
{
    setDefaultVersions();
    capabilities_ = 1;
    programName_.Empty();
    programVersion_ = VersionNumber();
    dailyBuild_ = false;
    revisionNumber_ = VersionNumber();
    owner_.Empty();
    forAllUsers_ = false;
    targetDir_.Empty();
    localeId_ = 0;
    languageName_.Empty();
    eula_.reset();
    features_.clear();
    featuresByName_.clear();
    registry_ = std::make_shared<RegistryRoot>();
    pendingPaths_.clear();
}

void InstalledLog::setDefaultVersions()
{
    installerVersion_ = VersionNumber(std::vector<std::int32_t> {5, 1});
    minAutoVersion_ = VersionNumber(std::vector<std::int32_t> {3, 0});
}

void InstalledLog::writeXml(std::vector<BYTE>& bytes) const
{
    bytes.clear();
    MemoryStream stream(bytes, false);
    writeXml(stream);
}

void InstalledLog::writeXml(ByteStream& stream) const
{
    XmlWriter writer(stream, true);
    writer.startElement("data");
    writer.startElement("InstallerInfo");
    writer.startElement("Versions");
    textElement(writer, "Installer", versionToString(installerVersion_));
    textElement(writer, "MinAuto", versionToString(minAutoVersion_));
    writer.endElement("Versions");
    textElement(writer, "Capabilities", intToString(capabilities_));
    writer.endElement("InstallerInfo");
    textElement(writer, "InstalledProgramName", programName_);
    textElement(writer, "InstalledProgramVersion", versionToString(programVersion_));
    narrowElement(writer, "InstalledProgramDailyBuild", yesNo(dailyBuild_));
    // Left out when every part is zero; the reader then leaves the field as it is.
    if (hasNonZeroVersionPart(revisionNumber_).first)
        textElement(writer, "InstalledProgramRevisionNumber", versionToString(revisionNumber_));
    textElement(writer, "Owner", owner_);
    narrowElement(writer, "InstalledForAllUsers", yesNo(forAllUsers_));
    textElement(writer, "InstallationTargetDir", targetDir_);
    writer.startElement("Language");
    // LocaleId has to precede Name: the reader keeps the id aside and sets both when Name arrives.
    textElement(writer, "LocaleId", uintToString(localeId_));
    textElement(writer, "Name", languageName_);
    writer.endElement("Language");
    if (eula_) {
        writer.startElement("Eula");
        // The digest has to be there for the licence to be read back; an Eula with an empty one is
        // skipped.
        writer.addAttribute("Digest", eula_->getDigest().GetString());
        writer.addAttribute("LocaleId", uintToString(eula_->getLocaleId()).GetString());
        writer.writeText(eula_->getName().GetString());
        writer.endElement("Eula");
    }
    writer.startElement("Features");
    for (const auto& feature : features_)
        writeFeature(writer, *feature);
    writer.endElement("Features");
    // The log's own registry follows the features; the reader returns to it at the end of each
    // Feature element.
    writeRegistryXml(writer, *registry_);
    writer.startElement("PendingRegistrations");
    for (const CString& path : pendingPaths_)
        textElement(writer, "PendingPath", path);
    writer.endElement("PendingRegistrations");
    writeInstallerVariablesXml(writer, *this);
    writer.endElement("data");
}

void InstalledLog::addFeature(const std::shared_ptr<Feature>& feature)
{
    if (!feature)
        return;
    // The old entry leaves both list and map first, so the name stays unique and the new feature
    // is last in writing order. Without an old entry findFeature gives null and removeFeature
    // returns at once.
    removeFeature(findFeature(feature->getName()));
    features_.push_back(feature);
    featuresByName_[feature->getName()] = feature;
}

void InstalledLog::removeFeature(const std::shared_ptr<Feature>& feature)
{
    if (!feature)
        return;
    // The map entry is found by the feature's present name, so a feature must not be renamed while
    // the log holds it.
    featuresByName_.erase(feature->getName());
    std::erase(features_, feature);
}

std::shared_ptr<Feature> InstalledLog::findFeature(const CString& name) const
{
    auto found = featuresByName_.find(name);
    return found == featuresByName_.end() ? nullptr : found->second;
}

void InstalledLog::removePendingPath(int index)
{
    if (index < 0 || index >= getPendingPathCount()) {
        DBGCHK("pending path index out of range");
        return;
    }
    // Later paths move down by one. After removing index 0 of three paths, the old index 1 is the
    // new 0, so a loop that removes several should run from the end.
    pendingPaths_.erase(pendingPaths_.begin() + index);
}

bool InstalledLog::addRegistryValue(HalRegKey root, const RegistryValue& value)
{
    const int hive = registryHiveFromHkey(root);
    if (hive < 0 || hive > 2)
        return false;
    const std::shared_ptr<RegistryKey> owner = value.getParent();
    const CString path = owner ? owner->getPath() : CString();
    // A value without a path belongs to the hive itself. When no key of that path is found, or the
    // node there is a value, nothing is added and the result is still true.
    std::shared_ptr<RegistryNode> key = path.IsEmpty() ? std::shared_ptr<RegistryNode>(registry_->getHive(hive))
                                                       : registry_->findKeyByPath(hive, path);
    if (key && !key->isValue())
        key->addChild(value.clone(true));
    return true;
}

bool InstalledLog::parse(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return false;
    // The bound is 64 * 1024 * 1024 = 67,108,864 bytes; a document of exactly that size is still
    // read.
    if (bytes.size() > INSTALLED_LOG_MAX_BYTES) {
        LogPrintf(u"InstalledLog: document of %I64u bytes refused", static_cast<std::uint64_t>(bytes.size()));
        return false;
    }
    XmlReader reader;
    if (!reader.setBuffer(bytes.data(), bytes.size()))
        return false;
    // From here on the log changes: the reader's constructor empties features, pending paths and
    // variables, while the refusals above leave the log as it was. Fields such as the owner keep
    // their old value when the document lacks their element, so reusing a log calls for clear()
    // first.
    InstalledLogReader handler(*this);
    if (!reader.parse(handler))
        return false;
    if (!handler.hasReadElement()) {
        LogPrintf(u"InstalledLog: the document holds no element");
        return false;
    }
    return true;
}

bool writeInstalledLogFile(const InstalledLog& log, const CString& path)
{
    // Written as it is made: the log of many thousands of files is never held whole.
    return replaceWholeFileFrom(path, [&log](ByteStream& stream) {
        log.writeXml(stream);
        return true;
    });
}
