/*
 * Runs readRequirementDefinitionAttributes over a table of attribute lists, each time on a fresh
 * requirement that already holds a name, a prompt and a platform mask. The return value and all
 * three fields are checked, so a refusal must leave the earlier values whole, while an accepted
 * read replaces the prompt and mask even when their attributes are absent.
 */
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/xml/PayloadEntryXml.h"

TEST(RequirementDefinitionXml, NameRequiredOrLeftAlone)
{
    struct Case {
        const char* name;
        std::vector<XmlAttribute> attributes;
        bool nameRequired;
        bool accepted;
        const char16_t* resultName;
        const char16_t* prompt;
        // "Wm6,Win32" gives bits 0 and 4, so 1 + 16 = 17. An absent list means all platforms, but
        // a list with no known name means none, 0.
        PlatformMask platforms;
    } cases[] = {
            {"name taken",
             {{"Name", u"Space"}, {"FullName", u"Free space"}, {"Platforms", u"Wm6,Win32"}},
             true,
             true,
             u"Space",
             u"Free space",
             (1 << 0) | (1 << 4)},
            {"empty name refused", {{"Name", u""}, {"FullName", u"Free space"}}, true, false, u"old", u"old prompt", 8},
            {"absent name refused", {{"FullName", u"Free space"}}, true, false, u"old", u"old prompt", 8},
            {"name not taken without the mode",
             {{"Name", u"Space"}, {"FullName", u"Free space"}},
             false,
             true,
             u"old",
             u"Free space",
             PLATFORM_MASK_ALL},
            {"no name needed without the mode", {}, false, true, u"old", u"", PLATFORM_MASK_ALL},
            {"platforms naming nothing", {{"Name", u"n"}, {"Platforms", u"Amiga"}}, true, true, u"n", u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto requirement = Requirement::create();
        // No accepted case expects this prompt or mask, so a field left alone can be told from one
        // reset to its default.
        requirement->setName(u"old");
        requirement->setPrompt(u"old prompt");
        requirement->setPlatformMask(8);
        EXPECT_EQ(readRequirementDefinitionAttributes(c.attributes, *requirement, c.nameRequired), c.accepted);
        EXPECT_EQ(requirement->getName(), CString(c.resultName));
        EXPECT_EQ(requirement->getPrompt(), CString(c.prompt));
        EXPECT_EQ(requirement->getPlatformMask(), c.platforms);
    }
}
