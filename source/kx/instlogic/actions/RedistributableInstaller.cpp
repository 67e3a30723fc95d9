/*
 * Works out which redistributables the selected features and custom actions need, and installs
 * those that are not yet in place. Descriptions are loaded into infos_ first; checkAll() then
 * fills results_ from their check scripts, and collectRequired() fills required_ in dependency
 * order. installAll() reduces that to an install list and takes it name by name: check again, wait
 * for a download if there is one, unpack, run setup.lua. Download reports and cancel() reach the
 * waiting thread through flags guarded by lock_ and the condition signal_.
 */
#include "source/kx/instlogic/actions/RedistributableInstaller.h"

#include <algorithm>

#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/actions/ScriptSituation.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/EndedRunLeftovers.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/download/FeaturePackages.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/lua/InstallerScript.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Names both the archive entry and the project node that registerDownloads() looks for.
const WCHAR kInfoEntry[] = u"ExtraData/Redist/RedistInfo";
// Packages are archive entries with underscores, "ExtraData_Redist_" plus the name, whereas their
// project nodes use slashes, "ExtraData/Redist/" plus the name.
const WCHAR kPackagePrefix[] = u"ExtraData_Redist_";

bool contains(const std::vector<CString>& names, const CString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The object hands itself to packages_, whose reports arrive in the onXxx methods at the end.
RedistributableInstaller::RedistributableInstaller(InstallerServices& run)
    : run_(run),
      halIn_(run.getHalIn()),
      packages_(std::make_unique<FeaturePackages>(*this, run))
{
}

RedistributableInstaller::~RedistributableInstaller() = default;

std::shared_ptr<Redistributable> RedistributableInstaller::find(const CString& name) const
{
    const auto found = infos_.find(name);
    return found == infos_.end() ? nullptr : found->second;
}

// The package supplies names, dependencies and check scripts; digest, size and address come from
// the project's nodes. Records read before a failure are completed too, so false does not mean
// that the map is empty.
bool RedistributableInstaller::loadRedistInfo(RedistributableMap& records)
{
    PayloadArchive* archive = &run_.getPayloadArchive();
    if (!archive)
        return false;
    HalPathContext context(run_, halIn_);
    RedistInfoReader reader(records);
    FeaturePackageSink sink(&context, reader, *halIn_);
    // The folder names in this package are record names and not destinations, so they must reach
    // the reader unchanged.
    sink.disablePathExpansion();
    const bool read = archive->extractEntry(kInfoEntry, sink);
    for (auto& [name, record] : records) {
        const std::shared_ptr<Feature> node = run_.getInstallData()->findNode(u"ExtraData/Redist/" + name);
        if (node) {
            record->setDigest(node->getDigest());
            record->setCompressedSize(node->getCompressedSize());
            record->setUrl(node->getUrl());
        }
    }
    return read;
}

void RedistributableInstaller::registerArchivePackages()
{
    // Starts afresh, so records added by an earlier registerDownloads() are gone after this call.
    infos_.clear();
    loadRedistInfo(infos_);
    PayloadArchive* archive = &run_.getPayloadArchive();
    for (const auto& [name, record] : infos_) {
        const CString entry = CString(kPackagePrefix) + name;
        // A record without a package in the archive stays known, so it can still be checked, but
        // gets no archive item.
        if (archive && archive->findEntry(entry) >= 0)
            run_.getItemMap().addItem(*record, ITEM_ARCHIVE_ENTRY, entry, record->getCompressedSize());
    }
}

void RedistributableInstaller::registerDownloads()
{
    if (!run_.getInstallData()->findNode(kInfoEntry))
        return;
    // Loaded into a map of its own so that the new digests can be compared with the known ones
    // before infos_ is changed.
    RedistributableMap fresh;
    loadRedistInfo(fresh);
    for (auto& [name, record] : fresh) {
        const std::shared_ptr<Redistributable> known = find(name);
        const CString knownDigest = known ? known->getDigest() : CString();
        // Another digest means another package, so the items registered before must not be used
        // any more. With an equal digest, ignoring case, they stay and the download is added to
        // them. A record not known before is compared with an empty digest.
        if (record->getDigest().CompareNoCase(knownDigest.GetString()) != 0)
            run_.getItemMap().removeAll(*record);
        run_.getItemMap().addItem(*record, ITEM_DOWNLOAD, record->getUrl(), record->getCompressedSize());
        infos_[name] = record;
    }
}

void RedistributableInstaller::checkAll()
{
    results_.clear();
    for (const auto& [name, record] : infos_) {
        CheckResult result;
        // A script that gives no answer leaves no entry, and isSatisfied() then treats the
        // redistributable as not installed.
        if (runCheckScript(*record, result))
            results_[name] = result;
    }
}

// False means that there is no answer because the script did not load or its check function
// failed. Otherwise the code decides: 1 is in place, a negative one is an error for checkErrors(),
// and others, such as 0, mean that it has to be installed.
bool RedistributableInstaller::runCheckScript(const Redistributable& record, CheckResult& result)
{
    InstallerScript script(run_, currentScriptLimits());
    if (!script.loadScript(record.getCheckScript()))
        return false;
    traceLog(CString(u"Checking redistributable ") + record.getName());
    CString results[2];
    if (!script.callFunction(u"check", 0, nullptr, 2, results))
        return false;
    result.code = parseScriptInteger(results[0]);
    result.message = results[1];
    traceLog(CString(u"result: ") + results[0]);
    return true;
}

int RedistributableInstaller::collectRequired()
{
    required_.clear();
    // In this mode nothing is required, so the list stays empty whatever is selected.
    if (run_.getWizardMode() == WIZARD_MODE_NEWER_INSTALLER)
        return 0;
    // Holds the names on the current path of addRequired(). Each call removes its own name again,
    // so the set is empty between the calls made here.
    std::set<CString> adding;
    for (const std::shared_ptr<Feature>& feature : run_.getSelectedFeatures()) {
        for (int i = 0; feature && i < feature->getRequiredRedistCount(); ++i)
            addRequired(feature->getRequiredRedist(i), adding);
    }
    std::vector<std::shared_ptr<CustomAction>> actions;
    run_.getCustomActionRunner().collectAll(actions);
    // collectAll() has already dropped the actions that do not apply here, so their needs do not
    // count.
    for (const std::shared_ptr<CustomAction>& action : actions) {
        for (int i = 0; i < action->getRequiredRedistCount(); ++i)
            addRequired(action->getRequiredRedist(i), adding);
    }
    return static_cast<int>(required_.size());
}

// Dependencies first; a name already being added (a cycle) is passed over.
void RedistributableInstaller::addRequired(const CString& name, std::set<CString>& adding)
{
    const std::shared_ptr<Redistributable> record = find(name);
    // An unknown name is dropped silently, and its dependencies with it.
    if (!record || adding.count(name) != 0)
        return;
    DeviceCode code {};
    halIn_->getDeviceType(code, false);
    // Tested before the dependencies, so a record for another platform does not pull in anything
    // either.
    if (!platformMaskMatches(record->getPlatformMask(), deviceCodeToPlatformId(code)))
        return;
    // If A needs B and B needs C, the list becomes C, B, A. If A and B need each other, starting
    // from A, the second visit to A returns at once and the list becomes B, A.
    adding.insert(name);
    for (int i = 0; i < record->getDependencyCount(); ++i)
        addRequired(record->getDependency(i), adding);
    adding.erase(name);
    // A dependency shared by several records keeps its first place, which is ahead of all that
    // need it.
    if (!contains(required_, name))
        required_.push_back(name);
}

bool RedistributableInstaller::isSatisfied(const CString& name) const
{
    const auto found = results_.find(name);
    return found != results_.end() && found->second.code == 1;
}

bool RedistributableInstaller::hasAnyToInstall() const
{
    return std::any_of(required_.begin(), required_.end(), [this](const CString& name) { return !isSatisfied(name); });
}

// The most negative code wins: with -1 and -3 the message of the latter is given. Equal codes keep
// the one that comes first in required_.
bool RedistributableInstaller::checkErrors(CString& message) const
{
    const CheckResult* lowest = nullptr;
    for (const CString& name : required_) {
        const auto found = results_.find(name);
        if (found == results_.end()) {
            DBGCHK("required redistributable without a check result");
            // A missing result is noted but is not an error here; it makes the name unsatisfied
            // elsewhere.
            continue;
        }
        if (found->second.code < 0 && (!lowest || found->second.code < lowest->code))
            lowest = &found->second;
    }
    if (!lowest)
        return true;
    message = lowest->message;
    return false;
}

// Looks at the payload archive alone, so a package that could be downloaded still counts as
// missing.
bool RedistributableInstaller::isAnyPackageMissing() const
{
    PayloadArchive* archive = &run_.getPayloadArchive();
    return std::any_of(required_.begin(), required_.end(), [&](const CString& name) {
        return !isSatisfied(name) && (!archive || archive->findEntry(CString(kPackagePrefix) + name) < 0);
    });
}

// Asks the item map instead, which holds archive entries and downloads alike.
bool RedistributableInstaller::allPackagesAvailable() const
{
    return std::all_of(required_.begin(), required_.end(), [this](const CString& name) {
        const std::shared_ptr<Redistributable> record = find(name);
        return isSatisfied(name) || (record && run_.getItemMap().contains(*record));
    });
}

int RedistributableInstaller::prepareInstallList()
{
    installList_.clear();
    std::vector<CString> candidates;
    for (const CString& name : required_) {
        if (!isSatisfied(name))
            candidates.push_back(name);
    }
    // Gathered from the unsatisfied candidates before any is removed. If A replaces B and B
    // replaces C, with all three open, B and C both go and A alone is left.
    std::vector<CString> superseded;
    for (const CString& name : candidates) {
        if (const std::shared_ptr<Redistributable> record = find(name)) {
            for (int i = 0; i < record->getSupersedeCount(); ++i)
                superseded.push_back(record->getSupersede(i));
        }
    }
    std::erase_if(candidates, [&](const CString& name) { return contains(superseded, name); });
    while (!candidates.empty()) {
        bool moved = false;
        // Takes the candidates that wait for no other candidate. With A, B where A needs B, the
        // first pass takes B and the second takes A. Dependencies already satisfied are not
        // candidates and hold nothing up.
        for (auto it = candidates.begin(); it != candidates.end();) {
            const std::shared_ptr<Redistributable> record = find(*it);
            bool waits = false;
            for (int i = 0; record && i < record->getDependencyCount(); ++i)
                waits = waits || contains(candidates, record->getDependency(i));
            if (waits) {
                ++it;
                continue;
            }
            installList_.push_back(*it);
            it = candidates.erase(it);
            moved = true;
        }
        // A pass that moves nothing means that the rest depend on each other in a circle. Taking
        // the first one anyway breaks the circle and lets the loop end.
        if (!moved) {
            installList_.push_back(candidates.front());
            candidates.erase(candidates.begin());
        }
    }
    return static_cast<int>(installList_.size());
}

// An empty name with kDone means that the list is used up; with kCancelled the run was stopped.
// The name is taken off the list before anything else, so it is not offered twice.
CString RedistributableInstaller::nextToInstall(InstallationListener* listener, int& code)
{
    for (;;) {
        code = cancelled_ ? kCancelled : kDone;
        if (installList_.empty() || cancelled_)
            return CString();
        const CString name = installList_.front();
        installList_.erase(installList_.begin());
        const std::shared_ptr<Redistributable> record = find(name);
        CheckResult check;
        // Checked again right before the setup, since a package installed earlier in this run may
        // have brought this one along.
        if (!record || (runCheckScript(*record, check) && check.code == 1))
            continue;
        std::vector<ItemRecord> items;
        run_.getItemMap().findAll(*record, items);
        if (!items.empty() && items.front().kind == ITEM_DOWNLOAD &&
            !waitForDownload(*record, items.front().text, items.front().value, listener)) {
            code = kCancelled;
            return CString();
        }
        // The download reports write downloadFailed_ under the same lock, possibly from another
        // thread.
        std::lock_guard<std::mutex> guard(lock_);
        code = downloadFailed_ ? kFailed : kDone;
        return name;
    }
}

// False when the run was cancelled while it waited.
bool RedistributableInstaller::waitForDownload(const Redistributable& record, const CString& url, std::uint64_t size,
                                               InstallationListener* listener)
{
    CString folder;
    // One package is fetched at a time, so what is left of the previous one is removed first.
    packages_->clear();
    if (stagingFolder(record.getName(), folder)) {
        halIn_->createDirectory(folder);
        // The file goes into the staging folder under the record's own name; extractPackage()
        // opens exactly that path.
        packages_->addPackage(find(record.getName()), url, size, joinPath(folder, record.getName()));
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Reset before the downloads start; doing it afterwards could wipe out a report that came
        // quickly and leave the wait without an end.
        downloadDone_ = false;
        // A record without an address or a size queues nothing, so no report would end the wait.
        downloadFailed_ = packages_->getPackages().empty();
        if (downloadFailed_)
            return true;
    }
    packages_->startDownloads(listener);
    if (listener)
        listener->waitingForDownloads(true);
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is tested under the lock before sleeping, so a report or a cancel that came
    // before this line is not missed.
    signal_.wait(guard, [this] { return downloadDone_ || cancelled_; });
    // A finished download takes precedence if a cancel came at the same time; the caller notices
    // the cancel later.
    if (!downloadDone_)
        return false;
    // Released first, so that the listener does not run with the lock that the download reports
    // need.
    guard.unlock();
    if (listener)
        listener->waitingForDownloads(false);
    return true;
}

bool RedistributableInstaller::extractPackage(const Redistributable& record, const CString& folder)
{
    HalPathContext context(run_, halIn_);
    context.setBaseFolder(folder);
    DeviceFileTarget target(*halIn_);
    target.setStagingFolder(run_.getWorkFolder());
    FeaturePackageSink sink(&context, target, *halIn_);
    std::vector<ItemRecord> items;
    run_.getItemMap().findAll(record, items);
    // The first item decides the source: a downloaded file already lying in the folder, or an
    // entry of the payload archive. Without an item the extraction fails.
    if (!items.empty() && items.front().kind == ITEM_DOWNLOAD) {
        const CString path = joinPath(folder, record.getName());
        std::uint64_t size = 0;
        const HalFileHandle file = halIn_->openForRead(path);
        if (file == HAL_NO_FILE)
            return false;
        const bool decoded = halIn_->getFileSize(path, size) && decodeLzmaEntry(*halIn_, file, size, sink);
        // Closed whether the decoding worked or not.
        halIn_->closeFile(file);
        return decoded;
    }
    PayloadArchive* archive = &run_.getPayloadArchive();
    return archive && !items.empty() && items.front().kind == ITEM_ARCHIVE_ENTRY &&
           archive->extractEntry(items.front().text, sink);
}

int RedistributableInstaller::runSetup(const CString& name)
{
    const std::shared_ptr<Redistributable> record = find(name);
    CString folder;
    if (!record || !stagingFolder(name, folder) || !extractPackage(*record, folder)) {
        traceFailureFramed(CString(u"Redistributable ") + name + u" could not be extracted");
        return kFailed;
    }
    const CString script = joinPath(folder, u"setup.lua");
    if (!halIn_->exists(script, nullptr)) {
        LogFailureReason(u"Redistributable %s: its package has no setup.lua", name.GetString());
        return kFailed;
    }
    InstallerScript host(run_, currentScriptLimits());
    host.setUseAdminInput(true);
    CString result;
    int outcome = kFailed;
    // The script's setup function gets the folder as its one argument, so that it can find the
    // unpacked files.
    if (host.loadScriptFile(halIn_, script) && host.callFunction(u"setup", 1, &folder, 1, &result)) {
        const int value = parseScriptInteger(result);
        // 0 is done and 1 asks for a restart; any other value, 2 for example, is a failure, as is
        // a script that does not load or run.
        outcome = value == 0 ? kDone : value == 1 ? kRestartNeeded : kFailed;
    }
    if (outcome == kFailed)
        LogFailureReason(u"Redistributable %s: its setup failed", name.GetString());
    deleteTree(halIn_, folder, nullptr);
    // The record in the work folder is dropped only when the folder is really gone; otherwise it
    // stays, so that a later run can still clean up.
    if (halIn_->removeDirectory(folder))
        dropStagedFolder(*halIn_, run_.getWorkFolder(), name);
    return outcome;
}

// The temporary folder joined with the name. The run's work folder records it before it is made,
// so that when this run is stopped before it removes the folder (while the device's installer
// runs the package, say) a later run does. False for a name that is no plain folder name.
bool RedistributableInstaller::stagingFolder(const CString& name, CString& folder)
{
    if (!isPlainFolderName(name))
        return false;
    CString temp;
    halIn_->getTempPath(temp);
    folder = joinPath(temp, name);
    recordStagedFolder(*halIn_, run_.getWorkFolder(), name);  // without it only a stop leaves the folder
    return true;
}

int RedistributableInstaller::installAll(InstallationListener* listener)
{
    if (prepareInstallList() == 0)
        return kDone;
    // Reported here because nextToInstall() shortens the list as it goes.
    if (listener)
        listener->redistributablesStarted(static_cast<int>(installList_.size()));
    bool restart = false;
    for (;;) {
        int code = kDone;
        const CString name = nextToInstall(listener, code);
        if (code != kDone)
            return code;
        if (name.IsEmpty()) {
            if (listener)
                listener->redistributablesFinished();
            return restart ? kRestartNeeded : kDone;
        }
        // The name has a record, since nextToInstall() passes over names without one.
        const std::shared_ptr<Redistributable> record = find(name);
        if (listener)
            listener->redistributableStarted(record->getShortName());
        const int setup = runSetup(name);
        // Tested before the setup's outcome, so that a setup cut short by a cancel is not reported
        // to the user as an installation error.
        if (cancelled_)
            return kCancelled;
        if (setup == kFailed) {
            if (listener)
                listener->installError(record->getPrompt());
            return kFailed;
        }
        if (listener)
            listener->redistributableSucceeded();
        // A restart is remembered and reported after the last package, so one request does not
        // hold back the others.
        restart = restart || setup == kRestartNeeded;
    }
}

void RedistributableInstaller::cancel()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so that the change cannot fall between the waiting thread's test and
        // its sleep, where the wake-up would be lost.
        cancelled_ = true;
    }
    signal_.notify_all();
    // Called after the lock is released, because the report methods below take it themselves.
    run_.getDownloader().cancelAll();
}

void RedistributableInstaller::onDownloadStarted(const std::shared_ptr<PayloadEntry>&, const PackageDownload&)
{
    std::lock_guard<std::mutex> guard(lock_);
    downloadDone_ = false;
    // A package that starts clears the failure mark left by an earlier one.
    downloadFailed_ = false;
}

void RedistributableInstaller::onDownloadProgress(std::uint64_t, std::uint64_t) { }

void RedistributableInstaller::onPackageReady(const std::shared_ptr<PayloadEntry>&, const CString&)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        downloadDone_ = true;
    }
    signal_.notify_all();
}

// Marks the failure without waking the waiting thread. The wait ends with onPackageReady() or
// onAllPackagesDone(), and nextToInstall() then turns the mark into kFailed.
void RedistributableInstaller::onPackageSkipped(const std::shared_ptr<PayloadEntry>&)
{
    std::lock_guard<std::mutex> guard(lock_);
    downloadFailed_ = true;
}

// Ends the wait even if no package became ready; downloadFailed_ is left as it is and tells the
// outcome.
void RedistributableInstaller::onAllPackagesDone()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        downloadDone_ = true;
    }
    signal_.notify_all();
}

// Like a skipped package, this sets the mark and leaves downloadDone_ untouched.
void RedistributableInstaller::onPackagesFailed()
{
    std::lock_guard<std::mutex> guard(lock_);
    downloadFailed_ = true;
}

// Hands out the required names in their order, dependencies first. At the end it returns false and
// leaves the name unchanged.
bool RequiredRedistIterator::next(CString& name)
{
    const std::vector<CString>& required = installer_.getRequired();
    if (index_ >= required.size())
        return false;
    name = required[index_++];
    return true;
}
