// The loop over the removal operations for earlier installations: an operation that stops or fails
// ends it, unless the failed one may be and is forced.
#include <algorithm>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/engine/InstallationTestListener.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/maintenance/InstalledProducts.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// An operation with fixed answers that writes what it was asked into a shared record.
class ScriptedOperation : public MaintenanceOperation {
public:
    // The record is kept by reference and shared by all operations of a case, so it shows the
    // order of calls across them and has to live as long as they are run.
    ScriptedOperation(std::string name, int result, DWORD progress, int forced, std::string& record)
        : name_(std::move(name)), result_(result), progress_(progress), forced_(forced), record_(record)
    {
    }
    DWORD getProgress() const override { return progress_; }
    int run(const MaintenanceRun&, OperationProgress* progress) override
    {
        // A missing progress object changes the text, so a case would fail if the loop passed
        // null.
        record_ += "run " + name_ + (progress != nullptr ? " " : "(no progress) ");
        return result_;
    }
    int force(const MaintenanceRun&, OperationProgress*) override
    {
        record_ += "force " + name_ + " ";
        return forced_;
    }

private:
    std::string name_;
    int result_;
    DWORD progress_;
    int forced_;
    std::string& record_;
};

class ForceListener : public InstallationTestListener {
public:
    bool askForceUninstall() override
    {
        ++asked;
        return answer;
    }
    bool answer = false;
    int asked = 0;
};

// The three answers given to one `ScriptedOperation`; `forced` matters only if the loop gets as
// far as calling `force`.
struct Step {
    int result;
    DWORD progress;
    int forced;
};

}  // namespace

TEST(RemovalOperations, AStoppedOrFailedOperationEndsTheListUnlessItIsForced)
{
    constexpr int done = MaintenanceOperation::kDone, failed = MaintenanceOperation::kFailed,
                  stopped = MaintenanceOperation::kStopped, forced = MaintenanceOperation::kForced,
                  impossible = MaintenanceOperation::kNotPossible;
    // The row "failed and forced" shows the whole path: `a` fails with progress 0, the listener is
    // asked once and agrees, `force` returns kForced, and `b` runs. With progress 3 the question
    // is not even asked, and with kNotPossible the list ends although the user agreed.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool listener;
        bool answer;
        bool result;
        int asked;
        const char* record;
    } cases[] = {
            {"all done", {{done, 0, 0}, {done, 0, 0}}, true, false, true, 0, "run a run b "},
            {"stopped", {{stopped, 0, 0}, {done, 0, 0}}, true, true, false, 0, "run a "},
            {"failed after part of it happened", {{failed, 3, forced}}, true, true, false, 0, "run a "},
            {"failed, the user does not force", {{failed, 0, forced}, {done, 0, 0}}, true, false, false, 1, "run a "},
            {"failed, nobody to ask", {{failed, 0, forced}}, false, true, false, 0, "run a "},
            {"failed and forced", {{failed, 0, forced}, {done, 0, 0}}, true, true, true, 1, "run a force a run b "},
            {"forcing not possible", {{failed, 0, impossible}, {done, 0, 0}}, true, true, false, 1, "run a force a "},
            {"no operations", {}, true, false, true, 0, ""},
    };
    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record;
        // One controller serves all cases, so the operations of the previous case have to go
        // first.
        controller.getRemovalOperations().clear();
        std::string name = "a";
        for (const Step& step : c.steps) {
            controller.getRemovalOperations().push_back(
                    std::make_shared<ScriptedOperation>(name, step.result, step.progress, step.forced, record));
            // Operations are named "a", "b" and so on by their place in the list, which is what
            // the expected records refer to.
            name[0]++;
        }
        ForceListener listener;
        listener.answer = c.answer;
        // Without a listener nobody can agree to forcing, so a failure then ends the list as a
        // refusal does.
        ProgramRemoval removal(controller, c.listener ? &listener : nullptr, [] { return false; });
        EXPECT_EQ(removal.hasRemovalOperations(), !c.steps.empty());
        EXPECT_EQ(removal.runRemovalOperations(), c.result);
        EXPECT_EQ(listener.asked, c.asked);
        EXPECT_EQ(record, c.record);
    }
}

TEST(RemovalOperations, ActionsAskedOfOtherProductsRunTheirSetupInOrder)
{
    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    const CString folderA = InstallerController::composeInstallFolder(*device.hal, false, u"Product A");
    std::string setupA = toUtf8(joinPath(folderA, u"setup.exe"));
    // The composed folder is a device path with backslashes, while the helper is installed by a
    // path relative to the root with slashes; `substr(1)` below drops the leading separator.
    std::replace(setupA.begin(), setupA.end(), '\\', '/');
    device.installHelper("kxinstlogic_installed_setup", setupA.substr(1));
    auto& products = controller.getInstalledProducts();
    const int a = products.load(u"Product A");
    const int b = products.load(u"Product B");
    // The actions are added in the order a, b, a, to show that they are run product by product.
    products.addAction(a, PRODUCT_ACTION_REMOVE_FEATURE, u"X");
    products.addAction(b, PRODUCT_ACTION_REMOVE_FEATURE, u"Z");  // B has no setup.exe
    products.addAction(a, PRODUCT_ACTION_REMOVE_FEATURE, u"Y");

    controller.queueProductActions();
    // Each action becomes an operation of its own: two for A and one for B.
    ASSERT_EQ(controller.getRemovalOperations().size(), 3u);
    // The listener keeps its default answer, false, so the first operation that fails ends the
    // list.
    ForceListener listener;
    ProgramRemoval removal(controller, &listener, [] { return false; });
    EXPECT_FALSE(removal.runRemovalOperations()) << "B's removal cannot start and is not forced";
    // The device records the command line of each started program here, so the order in the text
    // is the order of starting.
    const std::string log = device.read(".device/processes.log");
    const size_t x = log.find("uninstall_feature X"), y = log.find("uninstall_feature Y");
    EXPECT_NE(x, std::string::npos);
    EXPECT_NE(y, std::string::npos);
    // X comes before Y as they were added. Because B's failure ends the list, finding Y at all
    // shows that both of A's actions ran before B's.
    EXPECT_LT(x, y);
    EXPECT_EQ(log.find("uninstall_feature Z"), std::string::npos);
    EXPECT_EQ(listener.asked, 1);
}
