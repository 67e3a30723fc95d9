/*
 * Answers what product is running, under which brand and version, and where its data lies. The
 * product kind and the brand flag are process-wide atomics: the kind is set by the program, while
 * the flag is probed from the program's folder on first use unless it was set before. The display
 * name combines both, and the version text is assembled from the constants below. Folder paths
 * derive from the module and log folders, with an override for images under its own mutex.
 */
#include "source_vk/vkutils/ProductInfo.h"

#include <atomic>
#include <mutex>

#include "platform/os/files/FileApi.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

const WCHAR kVersionText[] = u"5.2 alpha";
const WCHAR kBuildText[] = u"166337";
const WCHAR kBuildDate[] = u"Sep 18, 2018";

std::atomic<int> gProductKind {PRODUCT_KIND_FIELD};
std::atomic<ProductResources*> gProductResources {nullptr};

// -1 until the flag is first read or set.
std::atomic<int>& ownBrandState()
{
    static std::atomic<int> state {-1};
    return state;
}

}  // namespace

// The resources object is only pointed to and never deleted here, so it has to outlive its use
// through getProductResources.
void setProductKind(int kind, ProductResources* resources)
{
    gProductKind = kind;
    gProductResources = resources;
}

int getProductKind()
{
    return gProductKind;
}

ProductResources* getProductResources()
{
    return gProductResources;
}

bool isOwnBrandSkin()
{
    std::atomic<int>& state = ownBrandState();
    int expected = -1;
    // The exchange succeeds only while the state is still -1, so a value set by setOwnBrandSkin
    // during the probe is kept.
    if (state.load() == -1)
        state.compare_exchange_strong(expected, probeOwnBrand() ? 1 : 0);
    return state.load() == 1;
}

void setOwnBrandSkin(bool ownBrand)
{
    ownBrandState() = ownBrand ? 1 : 0;
}

bool hasSisterBrandLibrary(const CString& folder)
{
    CString pattern = folder;
    if (!pattern.IsEmpty() && pattern[pattern.GetLength() - 1] != u'\\' && pattern[pattern.GetLength() - 1] != u'/')
        pattern += u'\\';
    // The separator check above turns both "C:\App" and "C:\App\" into "C:\App\*pellor.dll".
    pattern += u"*pellor.dll";
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool probeOwnBrand()
{
    WCHAR program[1024] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, 1024);
    // A length equal to the buffer size means the path was cut off; then, as on failure, the own
    // brand is assumed.
    if (length == 0 || length >= 1024)
        return true;
    const CString path(program, static_cast<int>(length));
    // Keeps the trailing backslash: for "C:\App\setup.exe" the last one is at 6, so Left(7) gives
    // "C:\App\".
    return !hasSisterBrandLibrary(path.Left(path.ReverseFind(u'\\') + 1));
}

CString getProductDisplayName()
{
    switch (getProductKind()) {
    case PRODUCT_KIND_FIELD_LAYOUT:
        return u"TARVEN Field Layout";
    case PRODUCT_KIND_INSTALLER:
        return u"TARVEN Installer";
    case PRODUCT_KIND_FIELD:
        return isOwnBrandSkin() ? u"TARVEN Field" : u"HALVEX Field";
    default:
        return u"TARVEN Field";
    }
}

CString getProductVersionText()
{
    return kVersionText;
}

CString getProductBuildText()
{
    return kBuildText;
}

bool isReleaseVersion()
{
    // Evaluated once per process; lower-casing first makes the marker search ignore case, and "5.2
    // alpha" gives false.
    static const bool release = [] {
        CString version = getProductVersionText();
        if (version.IsEmpty()) {
            DBGCHK("");
            return false;
        }
        version.MakeLower();
        return version.Find(u"alpha") < 0 && version.Find(u"beta") < 0 && version.Find(u"rc") < 0;
    }();
    return release;
}

// Each output is optional: a null pointer skips it. The version comes out as "5.2 alpha (build
// 166337)" when not translated.
void getVersionInfoEx(CString* productName, CString* version, CString* date, CString* other, bool translate)
{
    if (productName)
        *productName = getProductDisplayName();
    if (date)
        *date = kBuildDate;
    if (version) {
        CString build;
        if (translate)
            formatIndexedArgs(build, xlateTextA(" (build {1})"), {getProductBuildText()});
        else
            build = u" (build " + getProductBuildText() + u")";
        *version = getProductVersionText() + build;
    }
    if (other)
        *other = xlateText(u"");
}

void getVersionInfo(CString* productName, CString* version, CString* date, CString* other)
{
    getVersionInfoEx(productName, version, date, other, true);
}

CString getDataFolder()
{
    return AppFolders::instance().getModuleFolder() + u"/zeldata";
}

CString getSoundsFolder()
{
    return getDataFolder() + u"/sounds";
}

namespace {

std::mutex imagesFolderMutex;
CString imagesFolderOverride;  // guarded by imagesFolderMutex

}  // namespace

void setImagesFolder(const CString& folder)
{
    std::lock_guard lock(imagesFolderMutex);
    imagesFolderOverride = folder;
}

CString getImagesFolder()
{
    {
        std::lock_guard lock(imagesFolderMutex);
        // The copy to return is made while the lock is still held, so a concurrent setImagesFolder
        // cannot change the text midway.
        if (!imagesFolderOverride.IsEmpty())
            return imagesFolderOverride;
    }
    return getDataFolder() + u"/images";
}

CString makeFieldFolder(const CString& logFolder)
{
    createDirectories(logFolder);
    CString folder = logFolder;
    if (folder.IsEmpty() || (folder[folder.GetLength() - 1] != u'\\' && folder[folder.GetLength() - 1] != u'/'))
        folder += u'/';
    folder += u"kvf_field";
    createDirectories(folder);
    const DWORD attributes = GetFileAttributesW(folder);
    // The hidden bit is added to the attributes just read, so the others survive; the check keeps
    // the failure value from being written back as attributes.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(folder, attributes | FILE_ATTRIBUTE_HIDDEN);
    return folder;
}

CString getFieldFolder()
{
    // The folder is created and hidden on the first call only; later calls return the stored path
    // without touching the disk.
    static const CString folder = makeFieldFolder(AppFolders::instance().getLogFolder());
    return folder;
}

CString appendMapCacheFolder(const CString& folder)
{
    return folder + u"/mapcache";
}

CString getMapCacheFolder()
{
    return appendMapCacheFolder(AppFolders::instance().getLogFolder());
}

CString get3DWindowTitle()
{
    return u"3DWindow";
}

CString makeEmptyString()
{
    return CString();
}
