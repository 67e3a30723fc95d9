// Loading the project from the payload: the project description, the installer configuration,
// the merge projects, the item map of the payload's packages and the requirement descriptions.
#include <algorithm>

#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/Requirement.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/xml/InstallDataXml.h"
#include "source/kx/core/xml/InstallerConfigurationXml.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/ControllerHooks.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Matched without regard to case. What follows it in an entry name is the program name the merged
// project must carry, so "MergeProjectData_Tools" has to hold a project whose program name is
// "Tools".
const CString kMergePrefix = u"MergeProjectData_";

// Collects the folders of the requirement stream: each folder is one requirement, its
// "Check.lua" the check script (UTF-16 text), any other file its description.
class RequirementCollector : public PackageTarget {
public:
    explicit RequirementCollector(std::map<CString, std::shared_ptr<Requirement>>& map) : map_(map) { }

    bool createFolder(const std::shared_ptr<FileList>&, const CString& path) override
    {
        // The record is made only when a file of the folder ends, so a folder without files adds
        // nothing to the map.
        name_ = path;
        record_.reset();
        return true;
    }
    bool createFile(const std::shared_ptr<FileComponent>&, const CString& path) override
    {
        bytes_.clear();
        // The whole path is compared, so the script is recognised only when its path carries no
        // folder part.
        isScript_ = path.CompareNoCase(u"Check.lua") == 0;
        return true;
    }
    bool write(DWORD count, const std::uint8_t* bytes) override
    {
        // An entry may arrive in several pieces. They are gathered until endFile, since a piece
        // may end in the middle of a UTF-16 character.
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return true;
    }
    bool endFile() override
    {
        // A file that comes before any folder belongs to no requirement. It is passed over without
        // being treated as a failure.
        if (name_.IsEmpty())
            return true;
        // The first file to end makes the record and the folder's other files add to it, so script
        // and description may come in either order. A folder name that comes a second time
        // replaces the earlier record in the map.
        if (!record_) {
            record_ = Requirement::create();
            record_->setName(name_);
            map_[name_] = record_;
        }
        if (isScript_) {
            CString script;
            // The low byte comes first: the bytes 41 00 give 0x0041, the letter A. The bound i + 1
            // leaves out an odd last byte.
            for (size_t i = 0; i + 1 < bytes_.size(); i += 2)
                script += static_cast<WCHAR>(bytes_[i] | (bytes_[i + 1] << 8));
            record_->setCheckScript(script);
        } else if (!bytes_.empty()) {
            record_->readDefinition(bytes_);  // a description that does not read leaves the record without it
        }
        return true;
    }

private:
    std::map<CString, std::shared_ptr<Requirement>>& map_;
    CString name_;
    std::shared_ptr<Requirement> record_;
    std::vector<BYTE> bytes_;
    bool isScript_ = false;
};

// Each node before its sub-nodes.
template <typename Visit> void walkNodes(const std::shared_ptr<Feature>& node, const Visit& visit)
{
    // A null root is accepted, so buildItemMap can pass the roots of a project that lacks one of
    // them.
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->getSubFeatureCount(); ++i)
        walkNodes(node->getSubFeature(i), visit);
}

// The project description read as the payload decodes it, never held whole: a project of many
// thousands of files takes megabytes. It is bound in length as a description held in memory is.
class ProjectXmlSink : public LimitedEntrySink {
public:
    explicit ProjectXmlSink(InstallData& project)
        : LimitedEntrySink(MemoryEntrySink::kMemorySinkLimit), reader_(project)
    {
    }

    // After the decoding: whether the document read whole.
    bool finish()
    {
        // Kept in refused_ as well, so that refused() gives the same answer after the end as after
        // a refused piece.
        refused_ = !reader_.finish(nullptr);
        return !refused_;
    }
    bool refused() const { return refused_; }

protected:
    void started(std::uint64_t, bool) override { }
    bool take(DWORD count, const std::uint8_t* bytes) override
    {
        // The refusal is remembered because the extraction reports only failure. readProject uses
        // it to tell a bad document from an entry that could not be extracted.
        refused_ = !reader_.feed(bytes, count);
        return !refused_;
    }

private:
    InstallDataXmlReader reader_;
    bool refused_ = false;
};

}  // namespace

InstallerController::InstallerController(const InstallerOptions& options, std::shared_ptr<HalInterface> halIn,
                                         std::shared_ptr<HalInterface> halOut)
    : InstallerController(std::move(halIn), std::move(halOut))
{
    // The delegated constructor receives only the two HAL objects. Nothing that it runs can depend
    // on these options, which are in place only from here on.
    options_ = options;
    // create_backup names the backup settings file first, then the archive to write.
    if (options.createBackup)
        setBackupPaths(options.createBackupFirst, options.createBackupSecond);
}

void InstallerController::createSpineMembers()
{
    savedProperties_ = std::make_unique<PropertySet>();
    installedIndex_ = std::make_unique<InstalledFeatureIndex>();
    createPageMembers();
    // This arms the clean-up in the destructor of WorkFolderRemoval, which deletes nothing while
    // the HAL or the folder is unset. workFolder_ therefore has to be known before this method
    // runs.
    workFolderRemoval_.hal = halIn_;
    workFolderRemoval_.folder = workFolder_;
}

std::shared_ptr<Feature> InstallerController::getFeatureRoot() const
{
    // Null before there is a project and also when the project has no feature root. Callers have
    // to allow for both.
    return installData_ ? installData_->getFeatureRoot() : nullptr;
}

bool InstallerController::readProject(int& code)
{
    CString path = payloadArchive_->getPath();
    path.MakeLower();
    // The name is looked for anywhere in the lower-cased copy. The folder of "data.xml" is taken
    // from the path as the archive gives it.
    if (path.Find(u"setup.kxres") >= 0) {
        loadedFromResourceFile_ = true;
        // A "data.xml" beside the resource file stands in for the payload's own, when it reads.
        const CString beside = joinPath(getFolderPath(payloadArchive_->getPath()), u"data.xml");
        const platform::HostFolderAccess ownFiles;
        std::vector<std::uint8_t> bytes;
        if (halIn_->exists(beside, nullptr) && readWholeFile(halIn_, bytes, beside)) {
            // The file is tried on a scratch project first, so one that does not read leaves
            // installData_ untouched and the payload's own description is used instead. Once the
            // trial has passed, a failure of the second load is final, because installData_ may
            // then be partly filled.
            auto scratch = ProjectInstallData::create();
            if (LoadInstallDataXml(*scratch, bytes, nullptr)) {
                if (LoadInstallDataXml(*installData_, bytes, nullptr))
                    return true;
                code = ARCHIVE_DAMAGED;
                return false;
            }
        }
    }
    // The sink feeds installData_ while the entry is being decoded, so the entry is verified
    // before its first byte gets there. On failure the code comes from verifyEntry.
    if (!payloadArchive_->verifyEntry(u"Data", code))
        return false;
    ProjectXmlSink sink(*installData_);
    const bool extracted = payloadArchive_->extractEntry(u"Data", sink);
    // The refusal is tested first, because a refused piece also stops the extraction and would
    // otherwise be reported as a missing entry. finish() is called only after a complete
    // extraction.
    if (sink.refused() || (extracted && !sink.finish())) {
        code = ARCHIVE_DAMAGED;
        return false;
    }
    if (!extracted) {
        code = ARCHIVE_ENTRY_NOT_FOUND;
        return false;
    }
    return true;
}

bool InstallerController::loadProject(const CString& archivePath, int& code)
{
    // The code is reset here and each failing step below sets its own, so it stays ARCHIVE_OK
    // exactly when the load succeeds.
    code = ARCHIVE_OK;
    bool opened = false;
    {
        // The payload is the program's own file, or one named on the command line.
        const platform::HostFolderAccess ownFiles;
        opened = archivePath.IsEmpty() ? payloadArchive_->openDefault(code) : payloadArchive_->open(archivePath, code);
    }
    if (!opened) {
        LogPrintf(u"Cannot open the payload (%d)", code);
        return false;
    }
    if (payloadArchive_->getEntryCount() == 0)
        DBGCHK("");

    if (!readProject(code)) {
        LogPrintf(u"The payload's project description is missing or damaged (%d)", code);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!payloadArchive_->extractToBuffer(u"InstallerInfo", bytes)) {
        LogPrintf(u"The payload's installer configuration is missing");
        code = ARCHIVE_ENTRY_NOT_FOUND;
        return false;
    }
    // An unreadable configuration has a code of its own, apart from the missing entry above.
    if (!readInstallerConfiguration(installerInfo_, bytes)) {
        code = kLoadBadConfiguration;
        return false;
    }
    // The error codes of the single merge entries stay inside mergeProjectData, so a failure of
    // any of them is reported as a damaged archive.
    if (!mergeProjectData()) {
        code = ARCHIVE_DAMAGED;
        return false;
    }
    // The setting is only switched on here. A project without the property leaves it as it was.
    if (installData_->getProperties().isTreatMx71AsVr500k())
        setTreatMx71AsVr500k(true);
    *savedProperties_ = installData_->getProperties();
    // The hook gets the controller itself, so it runs last, when project, configuration and merge
    // projects are all loaded.
    controllerHooks().extractThemeBitmaps(*this);
    return true;
}

bool InstallerController::mergeProjectData()
{
    const int prefixLength = kMergePrefix.GetLength();
    for (unsigned i = 0; i < payloadArchive_->getEntryCount(); ++i) {
        const CString name = payloadArchive_->getEntry(i).name;
        // An entry named by the bare prefix has no program name to check against and is passed
        // over like any other entry.
        if (name.GetLength() <= prefixLength || name.Left(prefixLength).CompareNoCase(kMergePrefix) != 0)
            continue;
        const CString expected = name.Mid(prefixLength);
        auto project = ProjectInstallData::create();
        std::vector<std::uint8_t> bytes;
        int error = ARCHIVE_OK;
        if (!payloadArchive_->verifyEntry(name, error) || !payloadArchive_->extractToBuffer(name, bytes) ||
            !LoadInstallDataXml(*project, bytes, nullptr)) {
            LogPrintf(u"Merge project %s does not read", name.GetString());
            return false;
        }
        const auto& properties = project->getProperties();
        // The project must name the program its entry is named for, without regard to case, and
        // must have a UUID. One that fails ends the whole load. Projects added before it stay in
        // mergedProjects_.
        if (properties.getProgramName().CompareNoCase(expected) != 0 || properties.getProgramUuid().IsEmpty()) {
            LogPrintf(u"Merge project %s names the program \"%s\"", name.GetString(),
                      properties.getProgramName().GetString());
            return false;
        }
        mergedProjects_.push_back(project);
    }
    return true;
}

void InstallerController::buildItemMap()
{
    // The sizes are gathered once by name, so that each node of the two trees needs a lookup and
    // not a walk through all entries.
    std::map<CString, std::uint64_t> entrySizes;
    for (unsigned i = 0; i < payloadArchive_->getEntryCount(); ++i) {
        const ArchiveEntry entry = payloadArchive_->getEntry(i);
        entrySizes.emplace(entry.name, entry.storedSize);  // the first of a name counts, as in lookups
    }
    const auto addNode = [&](const std::shared_ptr<Feature>& node) {
        const CString path = node->getEntryPath();
        // A node with an entry is added with the entry's stored size. One without an entry is
        // added with size 0 if it needs no space. A node that needs space but has no entry is left
        // out of the map, which marks its package as not available here.
        const auto found = entrySizes.find(path);
        if (found != entrySizes.end())
            itemMap_->addItem(*node, ITEM_ARCHIVE_ENTRY, path, found->second);
        else if (node->getRequiredSpace() == 0)
            itemMap_->addItem(*node, ITEM_ARCHIVE_ENTRY, path, 0);
    };
    walkNodes(installData_->getFeatureRoot(), addNode);
    walkNodes(installData_->getExtraDataRoot(), addNode);
}

void InstallerController::loadRequirements()
{
    RequirementCollector collector(requirements_);
    FeaturePackageSink sink(pathContext_.get(), collector, *halOut_);
    // This has to come before the extraction. The collector uses the folder paths as map keys and
    // compares file paths with "Check.lua", so it needs them as they are stored.
    sink.disablePathExpansion();
    payloadArchive_->extractEntry(u"ExtraData/ReqInfo", sink);  // a missing entry leaves the map empty
}

CString InstallerController::getCaption(bool shortName) const
{
    CString name;
    // The short name is used only when it is asked for and the screen type is 0. An empty short
    // name falls back to the full one below.
    if (shortName && controllerHooks().getScreenType() == 0)
        name = installData_->getProperties().getProgramShortName();
    if (name.IsEmpty())
        name = installData_->getProperties().getProgramName();
    CString caption;
    // The program name replaces {1}, so "Atlas" gives "Atlas Installer". A translation may put the
    // name elsewhere in the text.
    formatIndexedArgs(caption, xlateText(u"{1} Installer").GetString(), {name});
    return caption;
}
