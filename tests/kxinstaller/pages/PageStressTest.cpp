// Next, Back, Cancel and the wizard's end, each while the prerequisites page's workers report:
// the wizard ends every round, and no report reaches a page that went (the ASan build tells).
#include "PagePrerequisitesTestSupport.h"


using namespace prereqtest;
using dlgtest::Script;

namespace prereq_stress_test {

class PagePrerequisitesStress : public PrerequisitesWizardFixture { };

enum class Action { Next, Back, Cancel, End };

}  // namespace prereq_stress_test

using namespace prereq_stress_test;

TEST_F(PagePrerequisitesStress, TheWizardEndsWhileTheChecksReport)
{
    // A payload of many small entries: the integrity check reports after each.
    std::vector<TestEntry> entries;
    for (int i = 0; i < 64; ++i)
        entries.push_back({u"Entry" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), ARCHIVE_METHOD_STORED,
                           std::string(64, static_cast<char>('a' + i % 26))});
    // No live-update location: the rounds stay on the integrity check and the device.
    makeController("");
    device_.usePayload(*controller_, entries);
    const Action actions[] = {Action::Next, Action::Back, Action::Cancel, Action::End};
    for (int round = 0; round < 200; ++round) {
        const Action action = actions[round % 4];
        SCOPED_TRACE(round);
        // A new logic on the page, its integrity check not yet passed.
        PagePrerequisitesLogic::resetProcessStateForTests();
        PageSequence& sequence = controller_->getPageSequence();
        sequence.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        sequence.resetTo(PAGE_PREREQUISITES);
        sequence.insertPage(PAGE_WELCOME);
        CInstallerWizard wizard(InstallerOptions(), controller_);
        Script script({[&] {
            CWizardPage& page = *wizard.getPageDialog();
            page.SendMessage(WM_TIMER, kPrereqStartTimerId, 0);
            switch (action) {
            case Action::Next:
                page.SendMessage(WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), 0);
                break;
            case Action::Back:
                page.SendMessage(WM_COMMAND, MAKEWPARAM(kPageBackId, BN_CLICKED), 0);
                break;
            case Action::Cancel:
                wizard.SendMessage(WM_COMMAND, IDCANCEL, 0);
                break;
            case Action::End:
                break;
            }
            pumpPending();
            wizard.endWizard(IDCANCEL);
        }});
        wizard.DoModal();
        // The wizard and its page are gone; the logic lives on with no observer.
        auto* logic = dynamic_cast<PagePrerequisitesLogic*>(controller_->getCurrentPage());
        if (logic) {
            EXPECT_EQ(logic->getObserver(), nullptr);
        }
        if (HasFailure())
            break;
    }
}
