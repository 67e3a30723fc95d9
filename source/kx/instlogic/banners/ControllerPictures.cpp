// The controller's pictures: background theme variants, welcome banners and slideshow banners
// taken from the payload and written into the work folder, where the user interface loads them.
#include <map>
#include <set>
#include <vector>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/model/project/BannerElement.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/banners/BannerScales.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

std::vector<CString> entryNames(const PayloadArchive& archive)
{
    std::vector<CString> names;
    for (unsigned i = 0; i < archive.getEntryCount(); ++i)
        names.push_back(archive.getEntry(i).name);
    return names;
}

// A file name of the project that stays inside the work folder: no "..", no drive, no empty name.
bool staysInFolder(const CString& fileName)
{
    // Backslashes are turned into slashes first, so that both spellings are split into the same
    // pieces.
    CString rest = fileName;
    rest.Replace(u'\\', u'/');
    if (rest.IsEmpty() || rest.Find(u':') >= 0)
        return false;
    int start = 0;
    while (start <= rest.GetLength()) {
        int end = rest.Find(u'/', start);
        if (end < 0)
            end = rest.GetLength();
        if (rest.Mid(start, end - start) == u"..")
            return false;
        start = end + 1;
    }
    // A name ending in a slash has pieces but no file to write.
    return !getFileName(rest).IsEmpty();
}

}  // namespace

// Writes each theme variant found in the payload as a bitmap in the work folder. The images folder
// is switched only after the loop has finished, so a failed write leaves the earlier setting in
// place.
bool InstallerController::extractTheme()
{
    std::vector<CString> suffixes;
    fillScreenTypeSuffixes(suffixes);
    const CString scheme = colorSchemeSuffix(installData_->getProperties().getBackgroundTheme());
    for (const auto& suffix : suffixes) {
        const CString entry = u"Theme" + suffix;
        // A screen type without a picture in the payload is no error.
        if (payloadArchive_->findEntry(entry) < 0)
            continue;
        std::vector<std::uint8_t> bytes;
        // The colour scheme is part of the written file's name only; the payload entry is looked
        // up without it.
        const CString path = joinPath(workFolder_, u"bkgnd_TarVen" + suffix + scheme + u".bmp");
        if (!payloadArchive_->extractToBuffer(entry, bytes) || !writeWholeFile(halIn_, bytes, path)) {
            LogPrintf(u"Theme picture %s cannot be written to %s", entry.GetString(), path.GetString());
            return false;
        }
    }
    setImagesFolder(workFolder_);
    return true;
}

// Only chooses scales and extracts nothing. It has to run before getWelcomeBanner, which finds no
// picture without an entry in bannerScales_.
void InstallerController::prepareWelcomeBanners()
{
    std::set<CString> wanted;
    for (int kind = 0; kind < BANNER_SCREEN_COUNT; ++kind)
        wanted.insert(u"Welcome" + getScreenSuffix(kind));
    for (const auto& [picture, scale] : chooseBannerScales(entryNames(*payloadArchive_), wanted, displayScale_))
        bannerScales_[picture] = scale;
}

// Works in three steps: pair picture names with file names, choose the scales, then extract. The
// scales must be stored before the last step because extractBanner reads them from bannerScales_.
void InstallerController::prepareBannerList()
{
    std::map<CString, CString> fileNames;  // picture name -> file name, in name order
    for (int kind = 0; kind < BANNER_SCREEN_COUNT; ++kind) {
        int number = 0;
        for (int i = 0; i < installData_->getBannerCount(); ++i) {
            const auto& banner = installData_->getBanner(i);
            if (!banner->isScreenAvailable(kind))
                continue;
            CString picture;
            // The number advances only for banners available on this kind of screen. If the second
            // of three banners is not available, the third one becomes "Banners/1" plus the
            // suffix.
            picture.Format(u"Banners/%d%s", number++, getScreenSuffix(kind).GetString());
            fileNames[picture] = banner->getImagePath(kind, true);
        }
    }
    std::set<CString> wanted;
    for (const auto& entry : fileNames)
        wanted.insert(entry.first);
    // Welcome and slideshow scales share one map; their names begin differently and so cannot
    // collide.
    for (const auto& [picture, scale] : chooseBannerScales(entryNames(*payloadArchive_), wanted, displayScale_))
        bannerScales_[picture] = scale;
    for (const auto& [picture, fileName] : fileNames) {
        CString path;
        // The result is not looked at, so one banner that fails does not hold up the rest.
        if (!fileName.IsEmpty())
            extractBanner(picture, fileName, path);
    }
}

// Extracts the picture anew at each call; the returned path is empty when that fails.
CString InstallerController::getWelcomeBanner(int screenKind)
{
    const CString picture = u"Welcome" + getScreenSuffix(screenKind);
    CString path;
    extractBanner(picture, picture + u".bmp", path);
    return path;
}

bool InstallerController::extractBanner(const CString& picture, const CString& fileName, CString& path)
{
    // Emptied first and set only at the very end, so that each failure on the way leaves an empty
    // path.
    path.Empty();
    const auto chosen = bannerScales_.find(picture);
    if (chosen == bannerScales_.end())
        return false;
    if (!staysInFolder(fileName)) {
        LogPrintf(u"Banner %s: the file name %s leaves the work folder", picture.GetString(), fileName.GetString());
        return false;
    }
    std::vector<std::uint8_t> bytes;
    // The file is looked up under its scaled entry name but written under the project's file name,
    // so the chosen scale does not show in the path.
    const CString entry = pictureEntryName(picture, chosen->second);
    if (!payloadArchive_->extractToBuffer(entry, bytes))
        return false;
    const CString target = joinPath(workFolder_, fileName);
    const CString folder = getFolderPath(target);
    // The project's file name may contain subfolders, which have to exist before the file is
    // written.
    if ((!folder.IsEmpty() && !createDirectoryRec(halIn_, folder)) || !writeWholeFile(halIn_, bytes, target)) {
        LogPrintf(u"Banner %s cannot be written to %s", entry.GetString(), target.GetString());
        return false;
    }
    traceLog(u"Extracted banner at " + target);
    path = target;
    return true;
}
