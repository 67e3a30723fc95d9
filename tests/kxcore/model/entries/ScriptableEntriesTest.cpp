/*
 * Checks the entries that carry a script: the defaults of a custom action, the reading of a
 * requirement's definition document, and the dependency and display names of a redistributable.
 * The definition tests turn a string into bytes, pass it to readDefinition on a new requirement
 * and compare the fields it filled. The list tests rely on each add call returning the new length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Redistributable.h"
#include "source/kx/core/model/entries/Requirement.h"

namespace {

std::vector<BYTE> bytes(const std::string& text)
{
    // No terminator is added, so the empty document becomes an empty buffer.
    return std::vector<BYTE>(text.begin(), text.end());
}

}  // namespace

TEST(CustomAction, NewActionRunsAScriptInEveryInstaller)
{
    auto action = CustomAction::create();
    EXPECT_EQ(action->getActionType(), CUSTOM_ACTION_RUN_SCRIPT);
    EXPECT_EQ(action->getInstallerType(), CUSTOM_ACTION_BOTH);
    EXPECT_FALSE(action->getStoreLocation()) << "inside the installer";
    // The four lowest bits are set.
    EXPECT_EQ(action->getExecutionMask(), 15u);
    EXPECT_EQ(action->getPostInstallMode(), CUSTOM_ACTION_DONT_SHOW);
    EXPECT_EQ(action->getSelf(), action);
}

TEST(Requirement, DefinitionDocuments)
{
    // FullName ends up as the prompt and must be present and not empty. A Requirement element
    // without Platforms sets the mask to -1, while a document without that element succeeds and
    // keeps the default 48. Empty Parameter elements and unknown elements are skipped.
    struct Case {
        const char* label;
        std::string document;
        bool ok;
        const char16_t* prompt;
        PlatformMask platforms;
        std::vector<std::u16string> parameters;
    } cases[] = {
            {"full",
             "<Requirements><Requirement Name=\"ignored\" FullName=\".NET 4\" Platforms=\"Win32,Win64\"/>"
             "<Parameter>v4</Parameter><Parameter></Parameter><Other>x</Other><Parameter>full</Parameter>"
             "</Requirements>",
             true,
             u".NET 4",
             48,
             {u"v4", u"full"}},
            {"platforms absent", "<Requirement FullName=\"Disk\"/>", true, u"Disk", -1, {}},
            {"empty FullName", "<Requirement FullName=\"\"/>", false, u"", 48, {}},
            {"no FullName", "<Requirement Platforms=\"Win32\"/>", false, u"", 48, {}},
            {"unclosed element", "<Requirement FullName=\"x\">", false, u"x", -1, {}},
            {"no Requirement element", "<Parameter>a</Parameter>", true, u"", 48, {u"a"}},
            {"empty buffer", "", false, u"", 48, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogTail log;
        auto requirement = Requirement::create();
        // The first row has a Name attribute of its own; the name set here must survive it.
        requirement->setName(u"Net");
        EXPECT_EQ(requirement->readDefinition(bytes(c.document)), c.ok);
        EXPECT_EQ(requirement->getName(), u"Net");
        // For a failed read only the result, the name and the log are checked, so the other
        // columns of those rows are not compared.
        if (!c.ok) {
            EXPECT_TRUE(log.contains("Requirement")) << "the failure is logged";
            continue;  // what a failed read left is discarded by its caller
        }
        EXPECT_EQ(requirement->getPrompt(), c.prompt);
        EXPECT_EQ(requirement->getPlatformMask(), c.platforms);
        std::vector<std::u16string> parameters;
        for (int i = 0; i < requirement->getParameterCount(); ++i)
            parameters.push_back(requirement->getParameter(i).str());
        EXPECT_EQ(parameters, c.parameters);
    }
}

TEST(Redistributable, DependenciesAndNames)
{
    auto requirement = Requirement::create();
    LogTail log;
    EXPECT_EQ(requirement->getDependencyCount(), 0);
    // An index past the end yields an empty string instead of throwing.
    EXPECT_EQ(requirement->getDependency(0), u"") << "reported, and the caller goes on";
    EXPECT_TRUE(log.contains("DBGCHK"));

    auto redist = Redistributable::create();
    EXPECT_EQ(redist->addDependency(u"vc"), 1);
    // An empty name is not added, so the length stays 1.
    EXPECT_EQ(redist->addDependency(u""), 1);
    EXPECT_EQ(redist->addDependency(u"net"), 2);
    EXPECT_EQ(redist->addSupersede(u"old"), 1);
    // Reads the list through the base class, which must reach the redistributable's own
    // dependencies.
    const ScriptableEntry& entry = *redist;
    EXPECT_EQ(entry.getDependencyCount(), 2);
    EXPECT_EQ(entry.getDependency(1), u"net");
    EXPECT_EQ(redist->getSupersede(0), u"old");
    redist->setName(u"vcredist");
    // The short name goes first, then the prompt, then the plain name; the steps below set them
    // from the weakest to the strongest.
    EXPECT_EQ(redist->getShortDisplayName(), u"vcredist");
    redist->setPrompt(u"Visual runtime");
    EXPECT_EQ(redist->getShortDisplayName(), u"Visual runtime");
    redist->setShortName(u"VC");
    EXPECT_EQ(redist->getShortDisplayName(), u"VC");
    EXPECT_FALSE(redist->isWebInstaller());
}
