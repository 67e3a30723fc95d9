// The table of other installed products: opening by name (a log read once, a missing log, a log
// that does not parse), handles out of range, actions and their order, and opening from several
// threads at once.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/InstalledProducts.h"
#include "source/kx/instlogic/maintenance/MergedProject.h"
#include "source/kx/instlogic/maintenance/ProductActionIterator.h"

namespace {

// Every test gets a fresh emulated device and a controller on it, and works on the controller's
// own product table through the reference `products`. The helpers put a product's log where its
// installation folder is composed from the name, and `load` then turns the name into a handle,
// counted from 1 in the order of first loading, with 0 for a log that does not parse. Logs, names
// and actions are reached by that handle. The later tests load from eight threads at once, check
// the separate project of a merged product, and follow a script's action from the table to the
// controller's pending operations.
class InstalledProductsTable : public ::testing::Test {
protected:
    // Writes "InstalledLog.xml" of a product with one feature into its installation folder.
    void installProduct(const CString& name, const CString& feature)
    {
        // The log is written by `InstalledLog` itself, so the table reads the same XML form that
        // an installation leaves, with the feature name going out and coming back.
        InstalledLog log;
        log.setDefaultVersions();
        log.setProgramName(name);
        log.addFeature(Feature::create(feature));
        std::vector<BYTE> bytes;
        log.writeXml(bytes);
        device.write(logPath(name).GetString(), std::string(bytes.begin(), bytes.end()));
    }
    CString logPath(const CString& name) const
    {
        return joinPath(InstallerController::composeInstallFolder(*device.hal, false, name), u"InstalledLog.xml");
    }

    // The order of these three members matters: the controller is built from `device.hal`, and the
    // reference is bound to a table that the controller owns.
    ArchiveDevice device;
    InstallerController controller {device.hal, device.hal};
    InstalledProducts& products = controller.getInstalledProducts();
};

}  // namespace

TEST_F(InstalledProductsTable, OpensProductsByNameWithTheirLogs)
{
    installProduct(u"Survey", u"Maps");
    // The text ends inside a tag, so the file exists but cannot be parsed. "Bare" below is the
    // other case: a folder with no log in it.
    device.write(logPath(u"Broken").GetString(), "<InstalledLog><Feature");
    device.makeFolder(InstallerController::composeInstallFolder(*device.hal, false, u"Bare").GetString());

    const int survey = products.load(u"Survey");
    EXPECT_EQ(survey, 1);
    ASSERT_TRUE(products.getLog(survey));
    EXPECT_TRUE(products.getLog(survey)->findFeature(u"Maps"));
    EXPECT_EQ(products.getName(survey), u"Survey");

    // The second load answers from the table: the file is not read again.
    installProduct(u"Survey", u"Roads");
    EXPECT_EQ(products.load(u"Survey"), survey);
    EXPECT_TRUE(products.getLog(survey)->findFeature(u"Maps"));
    EXPECT_FALSE(products.getLog(survey)->findFeature(u"Roads"));

    EXPECT_EQ(products.load(u"Broken"), 0) << "a log that does not parse adds no product";
    // "Broken" used up no handle, so "Bare" gets 2, the next one after "Survey".
    const int bare = products.load(u"Bare");
    EXPECT_EQ(bare, 2) << "a product without log still gets a handle";
    EXPECT_FALSE(products.getLog(bare));
    EXPECT_EQ(products.load(u"survey"), 3) << "names compare exactly";

    // Three products are in the table by now, so 0 and 4 are the values just outside the valid
    // range 1 to 3.
    for (int invalid : {0, -1, 4}) {
        SCOPED_TRACE(invalid);
        EXPECT_EQ(products.getName(invalid), u"");
        EXPECT_FALSE(products.getLog(invalid));
        products.addAction(invalid, PRODUCT_ACTION_REMOVE_FEATURE, u"X");
    }
    // The 7 is put in beforehand to show that the call empties the vector even when it finds
    // nothing. That it finds nothing also proves the three actions with invalid handles were
    // dropped.
    std::vector<int> handles {7};
    EXPECT_FALSE(products.collectWithActions(handles));
    EXPECT_TRUE(handles.empty());
}

TEST_F(InstalledProductsTable, ActionsComeBackPerProductInTheOrderAdded)
{
    installProduct(u"A", u"X");
    const int a = products.load(u"A");
    const int b = products.load(u"B");
    const int c = products.load(u"C");
    // The action for `c` is added before those for `a`, so that the order of adding and the order
    // of handles differ.
    products.addAction(c, PRODUCT_ACTION_REMOVE_FEATURE, u"Z");
    products.addAction(a, PRODUCT_ACTION_REMOVE_FEATURE, u"X");
    products.addAction(a, 7, u"Y");

    std::vector<int> handles;
    ASSERT_TRUE(products.collectWithActions(handles));
    // Handles come in ascending order, 1 then 3, whichever product got its action first; `b` has
    // no action and is left out.
    EXPECT_EQ(handles, (std::vector<int> {a, c}));

    ProductActionIterator actions(products, a);
    std::int32_t code = 0;
    CString text;
    ASSERT_TRUE(actions.next(code, text));
    EXPECT_EQ(code, PRODUCT_ACTION_REMOVE_FEATURE);
    EXPECT_EQ(text, u"X");
    ASSERT_TRUE(actions.next(code, text));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(text, u"Y");
    EXPECT_FALSE(actions.next(code, text));
    // An action added after the walk began is still seen by it.
    products.addAction(a, PRODUCT_ACTION_REMOVE_FEATURE, u"W");
    ASSERT_TRUE(actions.next(code, text));
    EXPECT_EQ(text, u"W");

    // A valid handle without actions and a handle out of range look the same to the caller: the
    // first `next` returns false.
    ProductActionIterator none(products, b);
    EXPECT_FALSE(none.next(code, text));
    ProductActionIterator invalid(products, 9);
    EXPECT_FALSE(invalid.next(code, text));
}

TEST_F(InstalledProductsTable, ConcurrentLoadsOfOneNameEndWithOneProduct)
{
    installProduct(u"Shared", u"F");
    // The vector has its full size before the first thread starts, so each thread writes its own
    // element and nothing is reallocated. No load returns -1.
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // Odd indexes load "Shared" and even ones "Other", so four threads compete for each
            // name.
            results[i] = products.load(i % 2 ? CString(u"Shared") : CString(u"Other"));
            products.addAction(results[i], PRODUCT_ACTION_REMOVE_FEATURE, u"F");
        });
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[i % 2]);
    EXPECT_NE(results[0], results[1]);
    // Which name gets handle 1 depends on the threads, but only 1 and 2 may be in use.
    EXPECT_EQ(products.getName(3), u"") << "two names, two products";
    int actions = 0;
    std::int32_t code = 0;
    CString text;
    for (ProductActionIterator it(products, results[1]); it.next(code, text);)
        ++actions;
    // Threads 1, 3, 5 and 7 each added one action to "Shared"; an addition lost between threads
    // would make this less than 4.
    EXPECT_EQ(actions, 4);
}

TEST(MergedProject, StartsWithItsOwnEmptyProjectAndLog)
{
    MergedProject one(u"Extra"), two(u"Other");
    EXPECT_EQ(one.getName(), u"Extra");
    ASSERT_TRUE(one.getInstallData());
    ASSERT_TRUE(one.getInstalledLog());
    EXPECT_EQ(one.getInstalledLog()->getFeatureCount(), 0);
    EXPECT_NE(one.getInstallData(), two.getInstallData());
    EXPECT_NE(one.getInstalledLog(), two.getInstalledLog());
}

TEST_F(InstalledProductsTable, ScriptsReachTheRunsTableAndItsActionsBecomeRemovals)
{
    installProduct(u"Survey", u"Maps");
    ScriptProductTable* table = controller.getScriptProducts();
    // Scripts see the table through its base class; the cast makes both sides the same pointer
    // type, so this compares the object itself.
    ASSERT_EQ(table, static_cast<ScriptProductTable*>(&products));
    const int survey = table->load(u"Survey");
    ASSERT_TRUE(table->getLog(survey));
    table->addAction(survey, PRODUCT_ACTION_REMOVE_FEATURE, u"Maps");
    std::vector<int> handles;
    EXPECT_TRUE(products.collectWithActions(handles));
    EXPECT_EQ(handles, std::vector<int> {survey});
    // One action in the table becomes one pending operation.
    controller.queueProductActions();
    EXPECT_EQ(controller.getPendingOperations().size(), 1u);
}
