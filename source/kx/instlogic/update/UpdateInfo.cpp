/*
 * Derives an outside caller's view of the update from the run's bulletin and the project's feature
 * marks. findNewerVersion answers for hasNewerVersion and supplies the report's version element.
 * For the features, buildUpdateReport first collects the visible nodes, then UpdateReport walks
 * the trees and merges marked nodes into one record per reported name, and the records are written
 * after that. The marks are the selection states, so they must be set before the report is built;
 * a node with state 0 is left out.
 */
#include "source/kx/instlogic/update/UpdateInfo.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/base/FileTime.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace {

const char* changeKindName(int kind)
{
    switch (kind) {
    case FEATURE_CHANGE_INSTALLED:
        return "newinstalled";
    case FEATURE_CHANGE_KNOWN:
        return "newknown";
    default:
        return "new";
    }
}

// Features of the tree that the user can see: a hidden feature below the root hides its subtree.
void collectVisible(const std::shared_ptr<Feature>& node, bool isRoot, std::set<const Feature*>& visible)
{
    if (!isRoot && node->getDisplayMode() == FEATURE_NOT_VISIBLE)
        return;
    visible.insert(node.get());
    for (int i = 0; i < node->getSubFeatureCount(); ++i)
        collectVisible(node->getSubFeature(i), false, visible);
}

// Hidden features share the program's name and so merge into one record. A visible one goes by its
// prompt; without a prompt, a feature limited to some platforms takes its parent's display name,
// so the platform variants of one parent are reported together. The entry path is the last resort.
CString reportedName(const Feature& node, bool visible, const CString& programName)
{
    if (!visible)
        return programName;
    CString name = node.getPrompt();
    if (name.IsEmpty() && node.getPlatformMask() != PLATFORM_MASK_ALL) {
        if (const auto parent = node.getParent())
            name = parent->getDisplayName();
    }
    return name.IsEmpty() ? node.getEntryPath() : name;
}

// Holds the services by reference, so it must not outlive them. The map keeps the names sorted,
// which fixes the order of the elements written.
class UpdateReport {
public:
    UpdateReport(const FeatureServices& features, std::set<const Feature*> visible)
        : features_(features),
          visible_(std::move(visible)),
          programName_(features.getInstallData()->getProperties().getProgramName())
    {
    }

    void add(const std::shared_ptr<Feature>& node)
    {
        if (node->getSelectionState() == 0)
            return;
        const int kind = getFeatureChangeKind(features_, node);
        UpdateRecord& record = records_[reportedName(*node, visible_.count(node.get()) != 0, programName_)];
        // Nodes sharing a name compete by time: an equal or earlier timestamp changes nothing, so
        // on a tie the node walked first stays.
        if (!node->getTimestamp().isGreater(record.timestamp))
            return;
        record.timestamp = node->getTimestamp();
        record.digest = node->getDigest();
        record.description = node->getDescription();
        // A later node can raise the kind but not lower it: kind 2 at time 100 followed by kind 1
        // at time 200 leaves kind 2 with the second node's digest.
        record.changeKind = std::max(record.changeKind, kind);
    }
    void walk(const std::shared_ptr<Feature>& node)
    {
        add(node);
        for (int i = 0; i < node->getSubFeatureCount(); ++i)
            walk(node->getSubFeature(i));
    }
    const std::map<CString, UpdateRecord>& records() const { return records_; }

private:
    const FeatureServices& features_;
    const std::set<const Feature*> visible_;
    const CString programName_;
    std::map<CString, UpdateRecord> records_;
};

void writeFeatureElement(XmlWriter& xml, const CString& name, const UpdateRecord& record)
{
    xml.startElement("feature");
    xml.addAttribute("name", name);
    xml.addAttribute("desc", record.description);
    xml.addAttribute("digest", record.digest);
    CString seconds;
    seconds.Format(u"%I64d", static_cast<long long>(record.timestamp.getSeconds()));
    xml.addAttribute("timestamp", seconds);
    xml.addNarrowAttribute("change-type", changeKindName(record.changeKind));
    xml.endElement("feature");
}

std::int64_t nowInSeconds()
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    return fileTimeToUnixTime(static_cast<std::int64_t>(platform::fileTimeValue(now)));
}

}  // namespace

int getFeatureChangeKind(const FeatureServices& features, const std::shared_ptr<Feature>& feature)
{
    // State 2 is the patcher's FEATURE_MARK_ADDED.
    if (feature->getSelectionState() == 2)
        return FEATURE_CHANGE_NEW;
    return features.isFeatureSelected(feature) ? FEATURE_CHANGE_INSTALLED : FEATURE_CHANGE_KNOWN;
}

std::shared_ptr<BulletinVersion> findNewerVersion(const UpdateBulletin* bulletin, const FeatureServices& features,
                                                  bool& exact)
{
    std::shared_ptr<BulletinVersion> version;
    int index = 0;
    exact = false;
    // The bulletin is tested for null and nothing more; the version comes from the run's services,
    // so the argument has to be the run's own bulletin. The exact flag may be true even when the
    // result is null and counts only together with a version.
    if (!bulletin || !features.getNewVersionInfo(version, index, exact))
        return nullptr;
    const VersionNumber current = features.getInstallData()->getProperties().getProgramVersion();
    if (compareVersions(version->getVersion(), current) <= 0)
        return nullptr;
    const std::uint16_t language = features.getInstalledLog()->getLanguageId();
    for (int i = 0; i < version->getLanguageIdCount(); ++i) {
        if (version->getLanguageId(i) == language)
            return version;
    }
    return nullptr;
}

bool hasNewerVersion(const UpdateBulletin* bulletin, const FeatureServices& features)
{
    bool exact = false;
    return findNewerVersion(bulletin, features, exact) != nullptr;
}

void buildUpdateReport(const FeatureServices& features, bool addUpdateManager, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    // The writer is declared after the stream and so destroyed before it, which lets its last
    // flush still reach the bytes. They are complete once the function has returned.
    MemoryStream stream(bytes, false);
    XmlWriter xml(stream, true);  // flushed when it goes
    xml.startElement("data");
    bool exact = false;
    if (const auto version = findNewerVersion(features.getUpdateBulletin().get(), features, exact)) {
        xml.startElement("newversion");
        xml.addAttribute("ver", versionToString(version->getVersion()));
        if (!exact)
            xml.addNarrowAttribute("installerPresent", "No");
        xml.writeText(version->getReleaseNotes());
        xml.endElement("newversion");
    }

    const auto& project = features.getInstallData();
    std::set<const Feature*> visible;
    if (const auto root = project->getFeatureRoot())
        collectVisible(root, true, visible);
    UpdateReport report(features, std::move(visible));
    if (const auto root = project->getFeatureRoot())
        report.walk(root);
    // The visible set was filled from the feature root alone, so extra-data nodes are reported
    // under the program's name.
    if (const auto extra = project->getExtraDataRoot()) {
        report.add(extra);
        for (int i = 0; i < extra->getSubFeatureCount(); ++i) {
            const auto& child = extra->getSubFeature(i);
            // Ends the loop: the children after the first of these two are left out as well.
            if (child->getName() == u"Redist" || child->getName() == u"ReqInfo")
                break;
            report.walk(child);
        }
    }
    // Feature/Tools becomes Tools; a name without that prefix, such as a prompt, is written whole.
    for (const auto& [name, record] : report.records())
        writeFeatureElement(xml, name.Left(8) == u"Feature/" ? name.Mid(8) : name, record);
    if (addUpdateManager) {
        UpdateRecord manager;
        manager.digest = u"1";
        manager.timestamp = Timestamp(nowInSeconds());
        manager.changeKind = FEATURE_CHANGE_INSTALLED;
        writeFeatureElement(xml, u"Update manager", manager);
    }
    xml.endElement("data");
}
