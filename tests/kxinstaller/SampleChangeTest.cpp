// A change of the installed sample through its maintenance copy, which holds the project but no
// feature package: the feature page offers only what this run can install.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxinstaller/SampleFixture.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "source/kx/instlogic/update/BulletinAcceptance.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// The maintenance copy's payload on the device.
CString maintenancePayload()
{
    std::u16string path = u"\\";
    for (char c : std::string(sample::kRecordsFolder) + "/setup.kxres")
        path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return CString(path.c_str());
}

// A bulletin of the installed version that offers the English language's package for download.
const char kEnglishOffered[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Bulletin>
 <Installer InstallerVersion="5.1"/>
 <Version Ver="1.0.0">
  <Feature Name="Feature/Languages/English" Prompt="English" FullInst="Yes" ReqSpace="128" compressed-size="90" url="English.kxf" Digest="" Timestamp="0" Version="1.0.0" Desc="" Presel="Default" Mode="Expanded" LocaleId="1033"/>
 </Version>
</Bulletin>
)";

TEST(SampleChange, AFeatureWithoutAPackageSourceIsOfferedOnlyWhenABulletinOffersIt)
{
    const SampleDevice device;  // the current device of this process from here on
    device.install();  // every feature but the English language
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "a bulletin offers English" : "no source for English");
        auto hal = std::make_shared<LocalHal>();
        InstallerController controller(InstallerOptions(), hal, hal);
        int code = 0;
        ASSERT_TRUE(controller.loadProject(maintenancePayload(), code)) << code;
        ASSERT_TRUE(controller.initialize(code)) << code;
        // As the prerequisites page leaves it, with the bulletin it received.
        if (offered) {
            const std::string text = kEnglishOffered;
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            ASSERT_TRUE(acceptUpdateBulletin(controller, bytes));
            controller.applyBulletinBytes(bytes);
            addBulletinDownloads(controller);
        }
        controller.prepareForTarget(offered);
        ASSERT_EQ(controller.getWizardMode(), WIZARD_MODE_CHANGE);
        const PageFeatureSelectionLogic logic(controller);
        const auto available = [&](const char16_t* path) {
            const auto feature = controller.getInstallData()->findNode(path);
            EXPECT_TRUE(feature) << toUtf8(CString(path));
            return feature && logic.isFeatureAvailable(*feature);
        };
        EXPECT_EQ(available(u"Feature/Languages/English"), offered);
        // The installed features stay, to be kept or removed.
        for (const char16_t* path : {u"Feature/Main", u"Feature/GridTool", u"Feature/Languages/Dansk",
                                     u"Feature/Languages", u"Feature/Help"})
            EXPECT_TRUE(available(path)) << toUtf8(CString(path));
    }
}

}  // namespace
