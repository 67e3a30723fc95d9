/*
 * Copies one feature from its package to the target without an installation run. The request is
 * first checked against the project and the item map, so that a refusal leaves the target
 * untouched. Then the same target, stage, sink and package source copy as in a run do the work,
 * with a quiet host in place of the installation process. There is one attempt and no question;
 * each outcome leaves a log line.
 */
#include "source/kx/instlogic/engine/FeaturePackageRestore.h"

#include <memory>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/CopyStage.h"
#include "source/kx/instlogic/engine/CopyStageHost.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/PackageSourceCopy.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The copy stage's host for a copy that no run shows: nothing to report, no downloads, no pause.
class QuietCopyHost : public CopyStageHost {
public:
    explicit QuietCopyHost(InstallerServices& services) : services_(services) { }
    InstallerServices& getServices() override { return services_; }
    // Never blocks; only a cancel request makes the copy stop.
    bool waitWhilePaused() override { return !services_.isCancelRequested(); }
    bool drainDownloadQueue() override { return true; }
    void reportBytes(const CString&, std::uint64_t) override { }
    void estimatorSample(std::uint32_t, std::uint32_t) override { }
    // False says that no application was closed, as there is nobody here to ask.
    bool closeLockingApps(const std::vector<LockingProcess>&) override { return false; }

private:
    InstallerServices& services_;
};

}  // namespace

bool restoreFeatureFromPackage(InstallerServices& services, const CString& path, const CString& version,
                               const CString& digest)
{
    const auto& project = services.getInstallData();
    const auto feature = project ? project->findNode(path) : nullptr;
    // Version and digest must both match exactly, since another build's files would not be the
    // ones that were installed. A missing project ends here too.
    if (!feature || feature->getVersion() != version || feature->getDigest() != digest) {
        LogPrintf(u"Feature %s %s is not in this installer: it cannot be put back", path.GetString(),
                  version.GetString());
        return false;
    }
    if (!services.getItemMap().contains(*feature)) {
        LogPrintf(u"Feature %s has no package in this installer: it cannot be put back", path.GetString());
        return false;
    }
    const auto hal = services.getHalOut();
    DeviceFileTarget target(*hal);
    target.setStagingFolder(services.getWorkFolder());
    QuietCopyHost host(services);
    // The null recorder keeps this copy out of the installed items record.
    CopyStage stage(target, host, nullptr, nullptr, feature, true);
    FeaturePackageSink sink(&services.getPathContext(), stage, *hal);
    PackageSource source = PackageSource::None;
    if (!copyFromPackageSource(services, services.getPayloadArchive(), feature, false, CString(), sink, stage, source)) {
        LogPrintf(u"Feature %s was not put back from its package", path.GetString());
        return false;
    }
    LogPrintf(u"Feature %s %s was put back from its package", path.GetString(), version.GetString());
    return true;
}
