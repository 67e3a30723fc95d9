// The fixed messages of the question interface: their texts with the values filled in, their
// kinds, the caption with and without a controller, and the unregistration error that only logs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

namespace {

// Checks the wording, kind and caption flag of the installer's fixed messages without opening a
// window. A test calls one of the show methods on a RecordingQuestions; the base class composes
// the text and passes it to showMessage, where the override stores it as a ShownMessage for
// comparison. One recorder has a controller, whose project supplies the program name, and another
// has none, which brings out the fallback texts. The unregistration error takes the other path: it
// must reach the log and leave the record empty.
struct ShownMessage {
    std::string text;
    int kind;
    bool shortCaption;
    friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

// The inherited constructor takes the controller, which may be null. Overriding showMessage alone
// is enough, because the fixed messages tested here pass through it with their values already
// filled in.
class RecordingQuestions : public SilentInstallerQuestions {
public:
    using SilentInstallerQuestions::SilentInstallerQuestions;
    void showMessage(const CString& text, int kind, bool shortCaption) override
    {
        // The text is converted to UTF-8 here so that the expected values can be plain literals.
        shown.push_back({platform::utf16ToUtf8Lossy(text.GetString()), kind, shortCaption});
    }
    std::vector<ShownMessage> shown;
};

}  // namespace

TEST(InstallerQuestionsMessages, FixedMessagesFillTheirValues)
{
    ArchiveDevice device;
    InstallerController controller(InstallerOptions(), device.hal, device.hal);
    // The name has to be set before a message is shown, since the expected texts and the caption
    // contain "Demo".
    controller.getInstallData()->getProperties().setProgramName(u"Demo");
    RecordingQuestions owned(&controller);
    RecordingQuestions alone(nullptr);
    // The lambdas capture nothing and so fit a plain function pointer; the recorder to use is
    // named beside them. Kind 2 goes with the errors that stop an installation or a custom action,
    // 1 with the registration warning and 0 with the request to uninstall. Sizes are divided by
    // 1024: 1536 bytes read "1.5 kB".
    const struct {
        const char* name;
        void (*show)(InstallerQuestions&);
        RecordingQuestions& questions;
        ShownMessage expected;
    } cases[] = {
            {"custom action error",
             [](InstallerQuestions& q) { q.showCustomActionError(u"Setup COM", -7, u"no port"); },
             owned,
             {"An error occurred while executing Setup COM.\n\nError (-7): no port", 2, true}},
            {"install failure",
             [](InstallerQuestions& q) { q.showInstallFailed(u"Main", u"disk"); },
             owned,
             {"An error occurred while installing Main.\nThe installation cannot continue\n\n\nThe error reported was "
              "disk",
              2, true}},
            {"must uninstall",
             [](InstallerQuestions& q) { q.showMustUninstall(u"Old Tool"); },
             owned,
             {"You must uninstall Old Tool before continuing.", 0, true}},
            {"registration",
             [](InstallerQuestions& q) { q.showRegistrationError(u"a.dll", true); },
             owned,
             {"An error occured while registering a.dll.\n\nThe program may not work properly without registering it.",
              1, true}},
            {"no write rights with a program",
             [](InstallerQuestions& q) { q.showNoWriteRights(); },
             owned,
             {"An error occurred while installing Demo.\nYou have no write rights to complete the installation. Try to "
              "install the program as an administrator.",
              2, true}},
            {"no write rights without a controller",
             [](InstallerQuestions& q) { q.showNoWriteRights(); },
             alone,
             {"An error occurred while installing Program.\nYou have no write rights to complete the installation. Try "
              "to "
              "install the program as an administrator.",
              2, true}},
            {"not enough space",
             [](InstallerQuestions& q) { q.showNotEnoughSpace(1536, u"Storage Card"); },
             owned,
             {"Cannot install Demo. There is not enough free disk space.\n\nPlease free at least an additional 1.5 kB "
              "of "
              "disk space on Storage Card to continue.",
              2, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the recorder, so the previous message must go before exactly one new message
        // can be expected.
        c.questions.shown.clear();
        c.show(c.questions);
        ASSERT_EQ(c.questions.shown.size(), 1u);
        EXPECT_EQ(c.questions.shown[0].text, c.expected.text);
        EXPECT_EQ(c.questions.shown[0].kind, c.expected.kind);
        EXPECT_EQ(c.questions.shown[0].shortCaption, c.expected.shortCaption);
    }

    // With a controller the caption is built from the program name; without one it falls back to a
    // fixed name.
    EXPECT_EQ(owned.getCaption(false), CString(u"Demo Installer"));
    EXPECT_EQ(alone.getCaption(true), CString(u"TARVEN Installer"));
}

TEST(InstallerQuestionsMessages, AnUnregistrationErrorIsOnlyLogged)
{
    // The false argument selects unregistration. No controller is needed, as the message names
    // only the file.
    RecordingQuestions questions(nullptr);
    LogCapture log;
    questions.showRegistrationError(u"b.dll", false);
    EXPECT_TRUE(questions.shown.empty());
    EXPECT_TRUE(log.has("An error occured while unregistering b.dll."));
}
