// The maintenance installer placed on the target, so that the installed program can be repaired,
// updated and removed without the installation medium: "setup.exe" for the target's platform and a
// "setup.kxres" that holds only what that installer needs. Both are written under temporary names
// and take the place of the old pair only when both are complete.
#include <algorithm>
#include <vector>

#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/BannerElement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/core/xml/InstallerConfigurationXml.h"
#include "source/kx/instlogic/archive/ArchiveFormat.h"
#include "source/kx/instlogic/archive/ArchiveWriter.h"
#include "source/kx/instlogic/archive/HalFileWriteStream.h"
#include "source/kx/instlogic/archive/MemoryReadStream.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerOptions.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/UpdatePlan.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The masks share bits: 14 and 501 both contain 4, and 501 and 48 both contain 16 and 32. That is
// why copyThemes tests them one by one and not as alternatives.
constexpr PlatformMask kMaskTheme = 14;
constexpr PlatformMask kMaskThemePpc = 501;
constexpr PlatformMask kMaskThemeIc = 48;
// Both suffixes follow the full file name, so the work files are "setup.exe.new" and
// "setup.exe.old" in the same folder as the real ones, and the exchange is a matter of renaming.
const CString kTempSuffix = u".new";
const CString kOldSuffix = u".old";
constexpr int kMaxModulePath = 260;

bool hasPrefix(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix;
}

// A program with its payload appended keeps only the program: the copy's payload is the
// "setup.kxres" beside it, which the copy reads before its own.
void dropAppendedPayload(std::vector<std::uint8_t>& program)
{
    ArchiveTrailer trailer;
    // The size test comes first because the trailer is looked for in the last kArchiveTrailerSize
    // bytes. A start of 0 would leave no program, and one at or past the end would not shorten it,
    // so both leave the bytes alone. With 1000 bytes and a start of 600, the first 600 remain.
    if (program.size() >= kArchiveTrailerSize &&
        ArchiveTrailer::parse(program.data() + program.size() - kArchiveTrailerSize, trailer) &&
        trailer.archiveStart > 0 && trailer.archiveStart < program.size())
        program.resize(static_cast<size_t>(trailer.archiveStart));
}

bool isDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// Copies payload entries, stored bytes and method unchanged, into the new archive; entries the
// payload does not hold are left out.
class EntryCopier {
public:
    EntryCopier(PayloadArchive& archive, ArchiveWriter& writer) : archive_(archive), writer_(writer) { }

    void copy(const CString& name)
    {
        std::vector<std::uint8_t> bytes;
        std::uint64_t size = 0;
        std::uint32_t method = 0;
        // An entry that cannot be fetched does not set failed_, so callers may ask for optional
        // names without checking for them first.
        if (!archive_.copyEntryRawToBuffer(name, bytes, size, method))
            return;
        add(name, method, bytes, size);
    }
    // minExtra is the number of characters a name must have beyond the prefix. With the prefix
    // "Welcome_ppcV" (12 characters), a minimum of 4 and the digit test, "Welcome_ppcV_125" is
    // taken, while "Welcome_ppcV_12" is too short and the bare prefix is left out.
    void copyPrefixed(const CString& prefix, int minExtra = 0, bool digitAfterUnderscore = false)
    {
        for (unsigned i = 0; i < archive_.getEntryCount(); ++i) {
            const CString name = archive_.getEntry(i).name;
            if (!hasPrefix(name, prefix) || name.GetLength() < prefix.GetLength() + minExtra)
                continue;
            // This reads two characters past the prefix, so a caller that sets
            // digitAfterUnderscore must pass a minExtra of at least 2.
            if (digitAfterUnderscore && (name[prefix.GetLength()] != u'_' || !isDigit(name[prefix.GetLength() + 1])))
                continue;
            copy(name);
        }
    }
    // The bytes are written as they are, so the method and the size must describe the form they
    // already have. A refused entry is remembered, not returned: the following entries are still
    // tried, and buildInstallerCopy asks failed() at the end.
    void add(const CString& name, std::uint32_t method, const std::vector<std::uint8_t>& bytes, std::uint64_t size)
    {
        MemoryReadStream stream(bytes);
        int error = 0;
        if (!writer_.addEntry(name, method, stream, size, error))
            failed_ = true;
    }
    bool failed() const { return failed_; }

private:
    // Both are held by reference and must outlive the copier; in buildInstallerCopy the writer is
    // declared before it in the same block.
    PayloadArchive& archive_;
    ArchiveWriter& writer_;
    bool failed_ = false;
};

void copyLicenceNodes(EntryCopier& copier, const Feature& node)
{
    // Walks the tree depth first and copies each child before its own children. The node passed in
    // at the top is not copied itself, and a child without an entry in the payload is passed over
    // while its children are still visited.
    for (int i = 0; i < node.getSubFeatureCount(); ++i) {
        const auto& child = node.getSubFeature(i);
        copier.copy(child->getEntryPath());
        copyLicenceNodes(copier, *child);
    }
}

// The welcome band of a screen kind under the name the welcome page asks for ("Welcome_ppcV"), with
// its variants for other display scales on a Windows target.
void copyWelcome(EntryCopier& copier, int screenKind, PlatformId target)
{
    const CString prefix = u"Welcome" + getScreenSuffix(screenKind);
    copier.copy(prefix);
    if (isWindowsPlatformId(target))
        copier.copyPrefixed(prefix, 4, true);
}

void copyBanners(EntryCopier& copier, const InstallData& project, int position)
{
    // The number in the entry name counts the banners shown on this screen kind, not their place
    // in the project. If banners 0 and 2 of three are available, their entries begin with
    // "Banners/0" and "Banners/1".
    int n = 0;
    for (int i = 0; i < project.getBannerCount(); ++i) {
        if (!project.getBanner(i)->isScreenAvailable(position))
            continue;
        CString prefix;
        prefix.Format(u"Banners/%d%s", n, getScreenSuffix(position).GetString());
        copier.copyPrefixed(prefix);
        ++n;
    }
}

void copyThemes(EntryCopier& copier, const InstallData& project, PlatformId target)
{
    if (platformMaskMatches(kMaskTheme, target)) {
        copier.copy(u"Theme");
        copyWelcome(copier, BANNER_SCREEN_QVGA, target);
        copyBanners(copier, project, BANNER_SCREEN_QVGA);
    }
    if (platformMaskMatches(kMaskThemePpc, target)) {
        copier.copy(u"Theme_ppc");
        copier.copy(u"Theme_ppc_wide");
        copyWelcome(copier, BANNER_SCREEN_PPC, target);
        copyWelcome(copier, BANNER_SCREEN_PPC_WIDE, target);
        copyBanners(copier, project, BANNER_SCREEN_PPC);
        copyBanners(copier, project, BANNER_SCREEN_PPC_WIDE);
    }
    if (platformMaskMatches(kMaskThemeIc, target)) {
        copier.copy(u"Theme_ic");
        copyWelcome(copier, BANNER_SCREEN_PC, target);
        copyBanners(copier, project, BANNER_SCREEN_PC);
    }
}

// Both new files are complete: the old ones step aside, the new ones take their names, and the old
// ones go. Any failed move puts the old pair back.
bool replacePair(HalInterface& hal, const CString& folder, bool withExe)
{
    // Without a new "setup.exe" its name must stay out of the list, or the old program would be
    // moved aside with nothing to replace it.
    std::vector<CString> names {u"setup.kxres"};
    if (withExe)
        names.push_back(u"setup.exe");
    std::vector<CString> asideDone, placed;
    bool ok = true;
    for (const CString& name : names) {
        const CString path = joinPath(folder, name);
        // An ".old" file left by an earlier run could block the move below. There is usually none,
        // so the result is not checked.
        hal.deleteFile(path + kOldSuffix);
        if (hal.exists(path, nullptr)) {
            if (!(ok = hal.moveFile(path, path + kOldSuffix)))
                break;
            // Noted only after the move succeeded, so that the way back touches just the files
            // that were really moved.
            asideDone.push_back(path);
        }
    }
    for (size_t i = 0; ok && i < names.size(); ++i) {
        const CString path = joinPath(folder, names[i]);
        if ((ok = hal.moveFile(path + kTempSuffix, path)))
            placed.push_back(path);
    }
    // The order matters: the placed files go back to their ".new" names first, which frees the
    // names for the old files. The caller then deletes the ".new" files.
    if (!ok) {
        for (const CString& path : placed)
            hal.moveFile(path, path + kTempSuffix);
        for (const CString& path : asideDone)
            hal.moveFile(path + kOldSuffix, path);
        return false;
    }
    // The new pair is already in place, so a failed delete does not count; the next exchange tries
    // again before it moves anything.
    for (const CString& path : asideDone)
        hal.deleteFile(path + kOldSuffix);
    return ok;
}

}  // namespace

bool InstallationProcess::placeInstallers(bool keepOldInstaller)
{
    const int mode = services_.getWizardMode();
    bool placed = true;
    bool versionDiffers = false;
    // Without both the log and the project data the versions count as equal, and a plain change
    // run then rewrites the copy only if isInstallerChanged() says so.
    if (services_.getInstalledLog() && services_.getInstallData())
        versionDiffers = compareVersions(services_.getInstalledLog()->getProgramVersion(),
                                         services_.getInstallData()->getProperties().getProgramVersion()) != 0;
    if (mode == WIZARD_MODE_NEW_INSTALL || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL ||
        (mode == WIZARD_MODE_CHANGE && versionDiffers) || services_.isInstallerChanged()) {
        // This must come before buildInstallerCopy, which replaces the very files the plan is to
        // keep for a rollback.
        if (keepOldInstaller && plan_ && plan_->isRollbackPossible())
            plan_->keepSetupFiles();
        placed = buildInstallerCopy(false, halOutWork_, services_.getTargetInstallFolder(),
                                    services_.getTargetPlatform());
    }
    // The second copy goes to the deployment folder through the input side, whatever the mode. The
    // build stands left of && so that it runs even if the first copy failed, yet one failure still
    // makes the result false.
    if (!services_.isDesktopTarget() && !services_.isControllerInstaller())
        placed = buildInstallerCopy(true, halIn_, services_.getDeploymentFolder(), PLATFORM_WIN32) && placed;
    return placed;
}

// The program file itself (without a payload appended to it) with empty_installer when it runs on
// the platform of the copy, else the payload's installer for that platform; empty when there is
// neither.
void InstallationProcess::readInstallerBytes(PlatformId platform, std::vector<std::uint8_t>& bytes) const
{
    bytes.clear();
    // A 64-bit Windows target gets the 32-bit installer, both in the comparison with the running
    // program and in the payload entry's name.
    const PlatformId wanted = platform == PLATFORM_WIN64 ? PLATFORM_WIN32 : platform;
    if (services_.getOptions().emptyInstaller && wanted == services_.getInstallerPlatformId()) {
        const CString program = services_.getProgramPath().Left(kMaxModulePath);
        // Not used by name, but it lives to the end of this block and so spans the read below.
        const platform::HostFolderAccess ownFiles;
        if (readWholeFile(halIn_, bytes, program)) {
            dropAppendedPayload(bytes);
            return;
        }
        LogPrintf(u"Installer copy: the program file %s cannot be read", program.GetString());
        // Drops whatever a failed read left behind before the payload is tried.
        bytes.clear();
    }
    archive_.extractToBuffer(u"DeviceInstaller_" + platformName(wanted, true), bytes);
}

bool InstallationProcess::buildInstallerCopy(bool forPc, const std::shared_ptr<HalInterface>& hal,
                                             const CString& folder, PlatformId platform)
{
    const auto& project = services_.getInstallData();
    // The missing folders must be listed before createDirectoryRec makes them; afterwards none
    // would be missing, and removePlacedInstallers would not know which ones this run created.
    PlacedInstallerCopy placed {hal, folder, {}, missingFolders(*hal, folder)};
    if (!project || !createDirectoryRec(hal, folder)) {
        traceFailureFramed(u"Installer copy: folder " + folder + u" cannot be created");
        return false;
    }
    std::vector<std::uint8_t> installer;
    readInstallerBytes(platform, installer);
    const CString exeTemp = joinPath(folder, u"setup.exe") + kTempSuffix;
    const CString resTemp = joinPath(folder, u"setup.kxres") + kTempSuffix;
    // Having no installer for the platform is not an error: only "setup.kxres" is then written and
    // an existing "setup.exe" stays.
    bool ok = installer.empty() || writeWholeFile(hal, installer, exeTemp);
    auto stream = std::make_shared<HalFileWriteStream>();
    // The empty file is created first, and the stream then opens it for the archive.
    ok = ok && writeWholeFile(hal, {}, resTemp) && stream->open(hal, resTemp);
    if (ok) {
        ArchiveWriter writer(stream, stream->getStartPosition());
        EntryCopier copier(archive_, writer);
        for (const char16_t* name : {u"Data", u"ExtraData/ReqInfo", u"ExtraData/Redist/RedistInfo"})
            copier.copy(name);
        if (const auto eula = project->getEulaNode())
            copyLicenceNodes(copier, *eula);
        if (!forPc && (platform == PLATFORM_WIN32 || platform == PLATFORM_WIN64))
            copier.copyPrefixed(u"CustomAction/");
        InstallerConfiguration info;
        info.installerPlatform = forPc || isWindowsPlatformId(services_.getTargetPlatform()) ? 0 : 1;
        info.targetPlatformMask = forPc ? 16 : platformMaskFromId(services_.getTargetPlatform());
        std::vector<BYTE> xml;
        writeInstallerConfigurationXml(info, xml);
        // The XML is generated for this copy and added unpacked, so its size is simply its byte
        // count.
        copier.add(u"InstallerInfo", 0, xml, xml.size());
        if (!forPc) {
            // The themes follow the device type that the HAL reports, not the platform argument.
            DeviceCode code {};
            hal->getDeviceType(code, false);
            copyThemes(copier, *project, deviceCodeToPlatformId(code));
        }
        if (const auto languages = project->getLanguageFeature()) {
            for (int i = 0; i < languages->getSubFeatureCount(); ++i) {
                CString name;
                // The locale id is written in decimal, so 1033 asks for "Translation_1033".
                name.Format(u"Translation_%u", static_cast<unsigned>(languages->getSubFeature(i)->getLocaleId()));
                copier.copy(name);
            }
        }
        copier.copy(u"TranslationMap");
        int error = 0;
        // finish() is called even after a refused entry; the refusal then still makes the copy
        // fail.
        ok = writer.finish(error) && !copier.failed();
    }
    // Must run before replacePair, while the real names still show the earlier state. Files that
    // do not exist yet are recorded as this run's own; one that is merely replaced is not, so
    // removePlacedInstallers will not delete it.
    for (const char16_t* name : {u"setup.exe", u"setup.kxres"}) {
        const CString path = joinPath(folder, name);
        if ((name != CString(u"setup.exe") || !installer.empty()) && !hal->exists(path, nullptr))
            placed.files.push_back(path);
    }
    if (ok && replacePair(*hal, folder, !installer.empty())) {
        placedCopies_.push_back(std::move(placed));
        return true;
    }
    traceFailureFramed(u"Installer copy in " + folder + u" not written; the old one stays");
    hal->deleteFile(exeTemp);
    hal->deleteFile(resTemp);
    return false;
}

void InstallationProcess::removePlacedInstallers()
{
    // An installed log on the target means a program is installed there that needs its maintenance
    // installer, so the copies stay.
    if (placedCopies_.empty() || halOutWork_->exists(services_.installedLogPath(*halOutWork_), nullptr))
        return;
    for (const PlacedInstallerCopy& copy : placedCopies_) {
        for (const CString& file : copy.files)
            if (!copy.hal->deleteFile(file))
                LogPrintf(u"Installer copy %s stays (error %u)", file.GetString(),
                          static_cast<unsigned>(copy.hal->getLastError()));
        // As the program's removal leaves it: the translations cache the run made beside the copy,
        // the folder and the maker's folder above it go when they hold nothing else.
        copy.hal->removeDirectory(joinPath(copy.folder, u"lng"));
        copy.hal->removeDirectory(copy.folder);
        // The test skips a path without a slash (-1) and one whose only slash is the root (0). For
        // "/Maker/App" the slash is at 6 and "/Maker" is tried.
        if (const int slash = copy.folder.ReverseFind(u'/'); slash > 0)
            copy.hal->removeDirectory(copy.folder.Left(slash));
        for (const CString& folder : copy.folders)
            if (!copy.hal->removeDirectory(folder))
                break;
    }
    // Makes a second call do nothing.
    placedCopies_.clear();
    traceLog(u"The installer copy of the failed installation is removed");
    if (redistributablesInstalled_)
        traceLog(u"The redistributables this run installed stay: each is a product of its own");
}

bool InstallationSteps::placeInstallers(InstallationProcess& process, bool beforeCopy)
{
    // A run of this step before the file copy is the one that may ask the plan to keep the old
    // setup files.
    return process.placeInstallers(beforeCopy);
}
