/*
 * Passes a feature's folders and files on to the device file target and does the work around each
 * of them. Construction makes the feature current in the recorder and settles how its "lng.ini" is
 * written. After that a file goes through createFile, any number of write calls and endFile, which
 * share the path and byte count kept here; a file with a local source of its own is already filled
 * inside createFile. Pauses and cancellation are checked before each folder, file and piece, and a
 * false result tells the caller to stop. On desktop devices a file in the way is deleted first,
 * which can end in a question to the user.
 */
#include "source/kx/instlogic/engine/CopyStage.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/device/DeviceCode.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/engine/CopyStageHost.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

constexpr DWORD kFillPiece = 4096;
constexpr std::uint16_t kEnglishLocale = 1033;
constexpr PlatformMask kFirstPlatformOnly = 1;
constexpr DWORD kWriteAllRights = 0x40000000;
constexpr DWORD kWriteRightsSet = 0x120116;
constexpr DWORD kRetryDeleteDelayMs = 500;

bool beginsWithHttp(const CString& path)
{
    return path.GetLength() >= 7 && CString(path.Left(7)).CompareNoCase(u"http://") == 0;
}

bool hasWriteAccess(DWORD mask)
{
    // Either the single bit is enough, or the whole set must be there: 0x120116 passes, while
    // 0x100116 lacks one bit of it and does not.
    return (mask & kWriteAllRights) != 0 || (mask & kWriteRightsSet) == kWriteRightsSet;
}

std::string toDefaultCodePage(const CString& text)
{
    // The first call measures and the second must fill exactly that many bytes. Empty text and a
    // failed conversion both give an empty string, which leaves the language file without content.
    const int length = wideToMultiByteLength(text.GetString(), text.GetLength(), CP_ACP);
    if (length <= 0)
        return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    if (wideToMultiByte(out.data(), length, text.GetString(), text.GetLength(), CP_ACP) != length)
        return std::string();
    return out;
}

}  // namespace

CopyStage::CopyStage(DeviceFileTarget& target, CopyStageHost& host, InstalledItemsRecorder* recorder,
                     CopyRegistrationHook* registrar, const std::shared_ptr<Feature>& feature, bool fromPayload)
    : target_(target),
      host_(host),
      recorder_(recorder),
      registrar_(registrar),
      halIn_(host.getServices().getHalIn()),
      halOut_(host.getServices().getHalOut()),
      halOutAdmin_(host.getServices().getHalOutAdmin()),
      fromPayload_(fromPayload),
      elevated_(host.getServices().isAdministrator())
{
    // Comes before the language folder is prepared, since the folders and the "lng.ini" recorded
    // there have to count for this feature.
    if (recorder_ != nullptr)
        recorder_->beginFeature(feature);
    if (!feature)
        return;
    PlatformMask platforms = 0;
    // The feature's own entry wins and its parent's is the fallback. With the host's default hook
    // neither is found, and no language file is written.
    auto language = host_.findUpdateFeature(*feature, platforms);
    if (!language) {
        if (auto parent = feature->getParent())
            language = host_.findUpdateFeature(*parent, platforms);
    }
    // Compared as a whole mask, not as a bit test: 1 passes, 3 (the first platform and another)
    // does not.
    if (!language || platforms != kFirstPlatformOnly)
        return;
    // English gets its empty file here, once. For other languages the name to be written is known
    // only when a file arrives, so createFile does it.
    if (feature->getLocaleId() == kEnglishLocale)
        prepareLanguageFolder(*language);
    else
        languageIni_ = true;
}

CopyStage::~CopyStage() = default;

// The English language files need an empty "lng.ini" in the folder their template names.
void CopyStage::prepareLanguageFolder(const LanguageTemplate& language)
{
    CString root, folderPart, file;
    splitPathTemplate(language, root, folderPart, file);
    CString folder;
    host_.getServices().getPathContext().resolve(folder, root, CString());
    if (folder.IsEmpty())
        return;
    // Builds the chain of folders from the root down, each joined to the one before: root R with
    // "a\b/c" gives R, R\a, R\a\b and R\a\b\c.
    std::vector<CString> folders {folder};
    std::u16string rest = folderPart.GetString();
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find_first_of(u"\\/", start);
        if (end == std::u16string::npos)
            end = rest.size();
        // Doubled, leading or trailing separators give empty pieces, which are skipped so that no
        // folder is listed twice.
        if (end > start)
            folders.push_back(joinPath(folders.back(), CString(rest.substr(start, end - start))));
        start = end + 1;
    }
    // Parents come first, and each level is recorded by itself, not just the deepest one. The
    // first folder that cannot be made ends the preparation without a language file.
    for (const auto& path : folders) {
        if (recorder_ != nullptr)
            recorder_->addFolder(path, 0);
        if (!target_.createFolder(FileList::create(getFileName(path)), path))
            return;
    }
    writeLanguageIni(joinPath(folders.back(), u"lng.ini"), nullptr);
}

bool CopyStage::createFolder(const std::shared_ptr<FileList>& node, const CString& path)
{
    if (!host_.waitWhilePaused())
        return false;
    if (recorder_ != nullptr)
        recorder_->addFolder(path, node ? node->getFlags() : 0, node ? static_cast<size_t>(node->getChildCount()) : 0);
    if (registrar_ != nullptr)
        registrar_->onFolder(node);
    // Runs after the folder is recorded and before the target makes it. If the folder cannot be
    // listed, nothing is deleted and creation goes on.
    if (node && (node->getFlags() & FOLDER_ENTRY_CLEAN) != 0)
        cleanFolder(path);
    return target_.createFolder(node, path);
}

bool CopyStage::createFile(const std::shared_ptr<FileComponent>& node, const CString& path)
{
    if (!host_.waitWhilePaused())
        return false;
    // Packages already downloaded are installed before the next payload file is begun; one that
    // fails the run stops this file too.
    if (fromPayload_ && !host_.drainDownloadQueue())
        return false;
    // Has to be finished before the target opens the component's own file: the target holds one
    // open file at a time and discards it when another is created.
    if (languageIni_) {
        CString iniPath;
        replaceFileName(path, u"lng.ini", iniPath);
        if (!writeLanguageIni(iniPath, &path))
            return false;
    }
    if (recorder_ != nullptr)
        recorder_->addFile(path, node ? node->getFlags() : 0, node.get());
    if (registrar_ != nullptr)
        registrar_->onFile(node, path);
    if (!clearExistingFile(path))
        return false;
    if (!target_.createFile(node, path))
        return false;
    // Set only once the target has the file open. write, fillFromSource and endFile use both
    // values for progress, log lines and the estimator's sample, so the count must start at zero
    // for each file.
    path_ = path;
    fileBytes_ = 0;
    // A local source is copied at once. With no source, or one on http, the file stays open and
    // empty, and its bytes come through write.
    if (node && !node->getOrigPath().IsEmpty() && !beginsWithHttp(node->getOrigPath()))
        return fillFromSource(node->getOrigPath(), node->isOrigBesideProgram());
    return true;
}

bool CopyStage::write(DWORD count, const std::uint8_t* bytes)
{
    if (!host_.waitWhilePaused()) {
        target_.discardFile();  // a cancelled file never takes its name
        return false;
    }
    if (recorder_ != nullptr)
        recorder_->addBytes(count);
    host_.reportBytes(path_, count);
    fileBytes_ += count;
    return target_.write(count, bytes);
}

bool CopyStage::endFile()
{
    const bool ended = target_.endFile();
    // Only a file the target has put in place is sampled. The size is split into halves:
    // 5000000000 bytes become low 705032704 and high 1.
    if (ended)
        host_.estimatorSample(static_cast<std::uint32_t>(fileBytes_), static_cast<std::uint32_t>(fileBytes_ >> 32));
    return ended;
}

void CopyStage::addFileRecord(const CString& path, std::uint32_t flags)
{
    if (recorder_ != nullptr)
        recorder_->addFile(path, flags);
}

// On a desktop target the language file lies in the installation folder; with a language file
// it holds that file's name in the device's code page.
bool CopyStage::writeLanguageIni(CString iniPath, const CString* languageFile)
{
    // The path is a by-value copy, so replacing it here leaves the caller's path as it was.
    if (host_.getServices().isDesktopTarget())
        iniPath = joinPath(host_.getServices().getPathContext().getBaseFolder(), u"lng.ini");
    // Goes to the target directly. This class's own createFile would call back here for as long as
    // languageIni_ is set and never return.
    if (!target_.createFile(FileComponent::create(), iniPath)) {
        LogPrintf(u"Language file %s cannot be created", iniPath.GetString());
        return false;
    }
    addFileRecord(iniPath, 0);
    if (languageFile != nullptr) {
        const std::string content = toDefaultCodePage(getFileName(*languageFile));
        if (recorder_ != nullptr)
            recorder_->addBytes(content.size());
        if (!target_.write(static_cast<DWORD>(content.size()), reinterpret_cast<const std::uint8_t*>(content.data()))) {
            // The target remembers the refused write, so ending the file here closes and removes
            // it instead of giving it its name.
            target_.endFile();
            return false;
        }
    }
    target_.endFile();
    return true;
}

// Pauses and cancellation are honoured at every piece, and every piece is counted, as with the
// bytes of a package.
bool CopyStage::fillFromSource(const CString& source, bool besideProgram)
{
    HalFile file;
    std::uint64_t size = 0;
    const auto openSource = [&] {
        // The access object lives only until the lambda returns: it covers the opening of a source
        // beside the program, not the reads that follow.
        std::optional<platform::HostFolderAccess> ownFiles;
        if (besideProgram)
            ownFiles.emplace();
        return file.openForRead(halIn_, source);
    };
    if (!openSource() || !file.getSize64(size)) {
        LogPrintf(u"Source file %s of %s cannot be read", source.GetString(), path_.GetString());
        return false;
    }
    std::array<std::uint8_t, kFillPiece> piece {};
    std::uint64_t copied = 0;
    while (copied < size) {
        if (!host_.waitWhilePaused()) {
            target_.discardFile();
            return false;
        }
        // The last piece is cut to what remains: 10000 bytes are copied as 4096, 4096 and 1808.
        const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(kFillPiece, size - copied));
        // The size was taken at the start, so a source that ends early gives a short read and
        // fails the copy, while bytes added to it later are not copied.
        if (file.read(piece.data(), want) != static_cast<std::int32_t>(want))
            break;
        if (recorder_ != nullptr)
            recorder_->addBytes(want);
        if (!target_.write(want, piece.data()))
            break;
        host_.reportBytes(path_, want);
        fileBytes_ += want;
        copied += want;
    }
    if (copied != size)
        LogPrintf(u"Copy of %s to %s ended after %I64u of %I64u bytes", source.GetString(), path_.GetString(), copied,
                  size);
    // An empty source never enters the loop and succeeds, leaving an empty file for endFile to
    // complete.
    return copied == size;
}

// Files directly in the folder go, except those of a name that an installed feature or this
// run already holds: other features' files are never deleted.
void CopyStage::cleanFolder(const CString& path)
{
    std::shared_ptr<HalFindEnumerator> listing;
    if (!halOut_->findFirst(path, listing) || !listing)
        return;
    // Names are collected first and deleted after the listing is released, so the folder does not
    // change while it is being enumerated.
    std::vector<CString> doomed;
    do {
        CString name;
        listing->getName(name);
        if (listing->isDirectory() || name == u"." || name == u"..")
            continue;
        // Only the name is compared, not the folder: a file of the same name installed elsewhere
        // also keeps this one.
        if (!isInstalledFileName(name))
            doomed.push_back(name);
    } while (listing->next());
    listing.reset();
    for (const auto& name : doomed) {
        const CString file = joinPath(path, name);
        // A file that cannot be deleted is logged and left; the cleaning goes on and does not fail
        // the folder.
        if (!halOut_->deleteFile(file))
            LogPrintf(u"Cleaning %s: %s stays (error %u)", path.GetString(), name.GetString(), halOut_->getLastError());
    }
}

bool CopyStage::isInstalledFileName(const CString& name) const
{
    // The recorder is asked first because files of the current run may not be in the installed log
    // yet. Without a log, its answer alone decides.
    if (recorder_ != nullptr && recorder_->holdsFileNamed(name))
        return true;
    const auto& log = host_.getServices().getInstalledLog();
    if (!log)
        return false;
    for (int i = 0; i < log->getFeatureCount(); ++i) {
        const auto& feature = log->getFeature(i);
        if (feature && feature->getContentTree() && treeHoldsFileNamed(*feature->getContentTree(), name))
            return true;
    }
    return false;
}

bool CopyStage::isDesktopDevice() const
{
    DeviceCode code {};
    // A device that does not report itself connected counts as no desktop, and clearExistingFile
    // then leaves the file in the way to the target.
    if (halOut_->getDeviceType(code, false) != DetectionResult::DeviceConnected)
        return false;
    return code == DeviceCode::Win32 || code == DeviceCode::Win64 || code == DeviceCode::Dv81;
}

// The first failed delete looks at the user's rights: an elevated run without write access
// stops, otherwise the administrator access tries, and then one more try after a pause.
CopyStage::DeleteOutcome CopyStage::deleteWithRightsCheck(const CString& path)
{
    DWORD mask = 0;
    const bool queried = halOut_->getFileAccessRights(path, mask);
    // When the query fails, targetWritable_ keeps its earlier value, which is true at the start.
    if (queried)
        targetWritable_ = hasWriteAccess(mask);
    // An elevated run has no stronger access to turn to, so missing or unknown rights end the
    // attempt without the pause.
    if (elevated_ && (!queried || !targetWritable_))
        return DeleteOutcome::Stop;
    if (!elevated_ && queried && !targetWritable_ && halOutAdmin_->deleteFile(path))
        return DeleteOutcome::Deleted;
    // Reached when the rights allow writing, when a run that is not elevated could not query them,
    // or when the administrator access failed too. The pause gives a program that holds the file
    // briefly time to let go.
    Sleep(kRetryDeleteDelayMs);
    return halOut_->deleteFile(path) ? DeleteOutcome::Deleted : DeleteOutcome::Held;
}

bool CopyStage::clearExistingFile(const CString& path)
{
    if (!isDesktopDevice())
        return true;
    bool firstFailure = true;
    bool firstPass = true;
    // Each round tests again whether the file is there, so one that vanishes while the user is
    // being asked counts as cleared.
    while (halOut_->exists(path, nullptr)) {
        if (halOut_->deleteFile(path))
            return true;
        if (firstFailure) {
            firstFailure = false;
            const DeleteOutcome outcome = deleteWithRightsCheck(path);
            // Held alone goes on to the programs holding the file; Stop makes the whole call
            // return false.
            if (outcome != DeleteOutcome::Held)
                return outcome == DeleteOutcome::Deleted;
        }
        // With a restart already due nobody is asked. True is returned with the old file still
        // there, and replacing it is left to the target.
        if (host_.getServices().isRebootRequired())
            return true;
        std::vector<LockingProcess> holders;
        halOut_->getLockingProcesses(path, holders);
        // Closing programs is tried once per file. If the file still cannot be deleted afterwards,
        // the holders are read again so that the question does not name programs that have ended.
        if (firstPass) {
            firstPass = false;
            if (host_.closeLockingApps(holders)) {
                if (halOut_->deleteFile(path))
                    return true;
                holders.clear();
                halOut_->getLockingProcesses(path, holders);
            }
        }
        const auto& questions = host_.getServices().getQuestions();
        std::vector<CString> names;
        for (const auto& holder : holders)
            names.push_back(holder.text.IsEmpty() ? holder.fileName : holder.text);
        // Without a question service the answer is 0, which goes on with the file still in place.
        // 2 aborts and is remembered for isAbortedByUser; other answers start the next round with
        // a new delete.
        const int answer = questions ? questions->askFilesInUse(names, false) : 0;
        if (answer == 0)
            return true;
        if (answer == 2) {
            abortedByUser_ = true;
            return false;
        }
    }
    return true;
}
