// Product kind and skin, the version texts, and the field software's folders.
#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Restores the process-wide product state that a test changes.
class SavedProductState {
public:
    // Reads the kind, the resources and the skin before the test touches them. The resources
    // pointer is only kept to be handed back and is not freed here.
    SavedProductState() : kind_(getProductKind()), resources_(getProductResources()), ownBrand_(isOwnBrandSkin()) { }
    ~SavedProductState()
    {
        // The kind and the resources are set by one call, so both have to be saved: tests that
        // pass null resources would otherwise leave null behind for later tests.
        setProductKind(kind_, resources_);
        setOwnBrandSkin(ownBrand_);
    }

private:
    int kind_;
    ProductResources* resources_;
    bool ownBrand_;
};

}  // namespace

TEST(ProductInfo, DisplayNameByKindAndSkin)
{
    // Being a local object, it restores the state on each way out of the test, a failed ASSERT
    // included.
    SavedProductState restore;
    struct Case {
        int kind;
        bool ownBrand;
        const char* name;
    } cases[] = {
            {0, true, "TARVEN Field"},         {0, false, "HALVEX Field"},     {2, true, "TARVEN Field Layout"},
            {2, false, "TARVEN Field Layout"}, {7, false, "TARVEN Installer"}, {5, false, "TARVEN Field"},
    };
    // The skin changes the name for kind 0 but not for kind 2. Kind 5 is tried without the skin
    // and still gets the name that kind 0 has with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProductKind(c.kind, nullptr);
        setOwnBrandSkin(c.ownBrand);
        EXPECT_EQ(toUtf8(getProductDisplayName()), c.name);
        EXPECT_EQ(isOwnBrandSkin(), c.ownBrand);
        EXPECT_EQ(getProductKind(), c.kind);
    }
}

TEST(ProductInfo, SisterBrandLibraryOnlyBesideTheProgram)
{
    TempDeviceRoot device("kxvk");
    device.mkdir("Program");
    EXPECT_FALSE(hasSisterBrandLibrary(u"\\Program"));
    // A library with a fitting name in a neighbouring folder must not count.
    device.write("Other/Xpellor.dll", "");
    EXPECT_FALSE(hasSisterBrandLibrary(u"\\Program\\"));
    // The name has to end in .dll, so a copy with a further suffix is no match.
    device.write("Program/Pellor.dll.bak", "");
    EXPECT_FALSE(hasSisterBrandLibrary(u"\\Program\\"));
    // Upper case and extra letters in front of the name still match, and the folder may be given
    // with or without its closing separator.
    device.write("Program/GPSPELLOR.DLL", "");
    EXPECT_TRUE(hasSisterBrandLibrary(u"\\Program\\"));
    EXPECT_TRUE(hasSisterBrandLibrary(u"\\Program"));
    // A folder that does not exist answers false, like an empty one.
    EXPECT_FALSE(hasSisterBrandLibrary(u"\\Missing"));
    // The test program has no such library beside it.
    EXPECT_TRUE(probeOwnBrand());
}

TEST(ProductInfo, VersionTexts)
{
    SavedProductState restore;
    setProductKind(PRODUCT_KIND_INSTALLER, nullptr);
    EXPECT_FALSE(isReleaseVersion());  // "5.2 alpha"
    // The last text starts as "x" so that the check below shows it was cleared, not just left
    // alone.
    CString name, version, date, other = u"x";
    getVersionInfoEx(&name, &version, &date, &other, false);
    EXPECT_EQ(name, u"TARVEN Installer");
    EXPECT_EQ(version, u"5.2 alpha (build 166337)");
    EXPECT_EQ(date, u"Sep 18, 2018");
    EXPECT_EQ(other, u"");
    CString translated;
    // Null may be passed for each text the caller does not want.
    getVersionInfo(nullptr, &translated, nullptr, nullptr);
    EXPECT_EQ(translated, u"5.2 alpha (build 166337)");
}

TEST(ProductInfo, FieldFolderIsMadeHiddenWithOneSeparator)
{
    TempDeviceRoot device("kxvk");
    struct Case {
        const char16_t* logFolder;
        const char16_t* field;
        const char* host;
    } cases[] = {
            {u"\\Logs", u"\\Logs/kvf_field", "Logs/kvf_field"},
            {u"\\Deep\\Logs/", u"\\Deep\\Logs/kvf_field", "Deep/Logs/kvf_field"},
            {u"\\Win\\", u"\\Win\\kvf_field", "Win/kvf_field"},
    };
    // A slash is added only when the log folder does not already end in a separator of either
    // kind: "\Logs" gains one, while "\Win\" and "\Deep\Logs/" do not. The test makes none of
    // these folders beforehand, so missing parents such as Deep are made too.
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.logFolder));
        const CString field = makeFieldFolder(c.logFolder);
        EXPECT_EQ(field, c.field);
        EXPECT_TRUE(std::filesystem::is_directory(device.host(c.host)));
        const DWORD attributes = GetFileAttributesW(field);
        // INVALID_FILE_ATTRIBUTES has every bit set, so the two flag checks below would pass on a
        // failed call. The ASSERT has to come first.
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    // A folder that cannot be made still gives its path.
    device.write("File", "");
    EXPECT_EQ(makeFieldFolder(u"\\File"), u"\\File/kvf_field");
    // The map cache path joins its parts by the same separator rule.
    EXPECT_EQ(appendMapCacheFolder(u"\\Logs"), u"\\Logs/mapcache");
}

TEST(ProductInfo, ImagesFolderOverrideAndItsDefault)
{
    // The default is built from the data folder, so the test holds wherever that folder lies.
    const CString defaultFolder = getDataFolder() + u"/images";
    EXPECT_EQ(getImagesFolder(), defaultFolder);
    setImagesFolder(u"\\Temp\\work\\images");
    EXPECT_EQ(getImagesFolder(), CString(u"\\Temp\\work\\images"));
    // An empty text drops the override. It also leaves the process-wide setting at its default for
    // the tests that follow.
    setImagesFolder(u"");
    EXPECT_EQ(getImagesFolder(), defaultFolder);
}
