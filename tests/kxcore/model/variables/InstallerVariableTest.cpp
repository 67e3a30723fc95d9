/*
 * Checks installer variables: which stored value answers for a platform, how a table finds,
 * replaces and shares variables, and whether a value starts in a folder. A variable stores its
 * values under pairs of platform and per-user flag, and a lookup falls back from the precise pair
 * to more general ones. The folder check builds on that lookup: it takes the value for a platform
 * and follows a variable named at its start through the table until it meets a folder token, other
 * text or a cycle.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/variables/PathTokens.h"
#include "source/kx/core/model/variables/VariableTable.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Without a second argument the variable has no value at all, which differs from a stored empty
// one.
std::shared_ptr<InstallerVariable> named(const char16_t* name, const char16_t* allValue = nullptr)
{
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(name);
    if (allValue)
        variable->setValue(PLATFORM_ALL, false, allValue);
    return variable;
}

}  // namespace

TEST(InstallerVariables, ValueLookupOrder)
{
    using Key = std::pair<PlatformId, bool>;
    // Each case: the keys stored (platform, per user), the platform and per-user flag asked, and
    // the key whose value answers.
    struct Case {
        // The cases fix this order: a per-user value if one is asked for, the platform's own
        // value, that of its group, then PLATFORM_ALL. Asked per user for PLATFORM_WIN32, the
        // per-user value of PLATFORM_WINDOWS therefore beats the plain one of PLATFORM_WIN32. The
        // search never goes from the general to the special: a value for PLATFORM_WIN32 does not
        // answer for PLATFORM_ALL.
        std::vector<Key> stored;
        PlatformId platform;
        bool perUser;
        std::optional<Key> answer;
    } cases[] = {
            {{{PLATFORM_WINDOWS, true}, {PLATFORM_WIN32, false}}, PLATFORM_WIN32, true, Key {PLATFORM_WINDOWS, true}},
            {{{PLATFORM_WINDOWS, true}, {PLATFORM_WIN32, false}}, PLATFORM_WIN32, false, Key {PLATFORM_WIN32, false}},
            {{{PLATFORM_WINDOWS, true}, {PLATFORM_ALL, false}}, PLATFORM_K7WINCE, true, Key {PLATFORM_ALL, false}},
            {{{PLATFORM_WINDOWS, false}}, PLATFORM_K7WINCE, false, std::nullopt},  // a Windows user folder only
            {{{PLATFORM_WINDOWS, false}, {PLATFORM_ALL, false}}, PLATFORM_K7WINCE, false, Key {PLATFORM_ALL, false}},
            {{{PLATFORM_WINDOWS, false}, {PLATFORM_CONTROLLERS, false}},
             PLATFORM_WIN64,
             true,
             Key {PLATFORM_WINDOWS, false}},
            {{{PLATFORM_WINDOWS, false}, {PLATFORM_CONTROLLERS, false}},
             PLATFORM_QLWC,
             false,
             Key {PLATFORM_CONTROLLERS, false}},
            {{{PLATFORM_MX71, false}, {PLATFORM_CONTROLLERS, false}}, PLATFORM_MX71, false, Key {PLATFORM_MX71, false}},
            {{{PLATFORM_CONTROLLERS, false}}, PLATFORM_WINDOWS, false, std::nullopt},  // a group has no group
            {{{PLATFORM_WINDOWS, false}, {PLATFORM_ALL, false}},
             PLATFORM_WINDOWS,
             false,
             Key {PLATFORM_WINDOWS, false}},
            {{{PLATFORM_WIN32, false}}, PLATFORM_ALL, false, std::nullopt},
            {{{PLATFORM_ALL, false}}, PLATFORM_ALL, true, Key {PLATFORM_ALL, false}},
            {{}, PLATFORM_WM6, false, std::nullopt},
    };
    // The text is made from the key, so the value that comes back tells which key answered.
    const auto text = [](const Key& key) {
        CString value;
        value.Format(u"%d/%d", key.first, key.second ? 1 : 0);
        return value;
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        InstallerVariable variable;
        for (const Key& key : c.stored)
            variable.setValue(key.first, key.second, text(key));
        // Both outputs start with wrong content to show that a failed lookup resets them, to
        // PLATFORM_UNKNOWN and an empty text.
        PlatformId keyPlatform = 42;
        CString value = u"stale";
        EXPECT_EQ(variable.findValue(c.platform, c.perUser, keyPlatform, value), c.answer.has_value());
        EXPECT_EQ(keyPlatform, c.answer ? c.answer->first : PLATFORM_UNKNOWN);
        EXPECT_EQ(value.str(), c.answer ? text(*c.answer).str() : u"");
        EXPECT_EQ(variable.getValueForPlatform(c.platform, c.perUser).str(), value.str());
    }
}

TEST(InstallerVariables, CloneAndTable)
{
    auto original = named(u"Data", u"\\Data");
    original->setPersistent(true);
    original->setValue(PLATFORM_WINDOWS, true, u"mine");
    auto copy = original->clone();
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getName().str(), u"Data");
    EXPECT_TRUE(copy->isPersistent());
    EXPECT_EQ(copy->values(), original->values());
    copy->clearValues();
    EXPECT_EQ(original->values().size(), 2u) << "the copy has values of its own";

    VariableTable table;
    auto other = named(u"Other");
    table.add(original);
    table.add(other);
    // The table accepts a second variable of the same name; it now holds Data, Other and DATA.
    table.add(named(u"DATA", u"second"));
    EXPECT_EQ(table.findVariable(u"data"), original) << "the first of that name, in any case";
    EXPECT_EQ(table.findVariable(u"missing"), nullptr);
    // Data and DATA both go and the new variable is put at the end, so Other moves up to index 0.
    table.replace(named(u"dAtA", u"third"));
    EXPECT_EQ(table.count(), 2) << "replace drops every variable of the name";
    EXPECT_EQ(table.at(0), other);
    EXPECT_EQ(table.findVariable(u"Data")->getValue(PLATFORM_ALL, false).str(), u"third");
    table.remove(named(u"Other"));
    EXPECT_EQ(table.count(), 2) << "only that very object is removed";
    table.remove(other);
    EXPECT_EQ(table.count(), 1);
    table.clear();
    EXPECT_EQ(table.count(), 0);
}

TEST(InstallerVariables, CopyPersistentSharesTheVariables)
{
    VariableTable source, target;
    auto kept = named(u"Kept", u"new");
    kept->setPersistent(true);
    source.add(kept);
    source.add(named(u"Passing", u"x"));
    target.add(named(u"KEPT", u"old"));
    target.add(named(u"Own", u"y"));
    // KEPT gives way to Kept, since names match in any case, Passing is not persistent and stays
    // behind, and Own is untouched. That makes two. As the object is shared, a later change to it
    // shows in both tables.
    VariableTable::copyPersistent(source, target);
    ASSERT_EQ(target.count(), 2);
    EXPECT_EQ(target.findVariable(u"kept"), kept) << "the very object, not a copy";
    EXPECT_EQ(target.findVariable(u"Passing"), nullptr);
    EXPECT_NE(target.findVariable(u"Own"), nullptr);

    // Here the table being read is also the one being changed, so the copy must not lose or double
    // an entry.
    VariableTable::copyPersistent(target, target);
    EXPECT_EQ(target.count(), 2) << "a table can take its own persistent variables again";
}

TEST(FolderRootedValues, Table)
{
    VariableTable variables;
    variables.add(named(u"Folder", u"<PROGRAM_FILES>\\App"));
    variables.add(named(u"Relative", u"App\\Data"));
    variables.add(named(u"ViaFolder", u"<folder>\\Data"));
    variables.add(named(u"ViaRelative", u"<RELATIVE>\\x"));
    variables.add(named(u"NoValueHere"));
    variables.add(named(u"Ring1", u"<RING2>"));
    variables.add(named(u"Ring2", u"<RING3>\\x"));
    variables.add(named(u"Ring3", u"<ring1>"));
    // A token may carry a prefix and a suffix after slashes. The name ends at the first slash, so
    // this value still names its own variable.
    variables.add(named(u"Self", u"<SELF/\\/>"));
    struct Case {
        const char16_t* value;
        // The folder must come at the very start, directly or through variables. VIAFOLDER leads
        // to Folder and on to PROGRAM_FILES, so it is rooted; VIARELATIVE ends at the plain text
        // App\Data, so it is not. An empty value counts as rooted.
        bool rooted;
    } cases[] = {
            {u"", true},
            {u"<WINDOWS>", true},
            {u"<userdep_appdata/\\/>\\x", true},
            {u"<INSTALLDIR>", true},
            {u"<FOLDER>\\x", true},
            {u"<VIAFOLDER>", true},
            {u"<NoValueHere>\\x", true},  // a variable without a value counts as rooted
            {u"\\Windows", false},
            {u"x<WINDOWS>", false},
            {u"<PROGRAMNAME>", false},
            {u"<UNKNOWN>", false},
            {u"<WINDOWS", false},
            {u"<VIARELATIVE>", false},
            {u"<RING1>", false},
            {u"<SELF>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.value)));
        auto probe = named(u"Probe");
        // The probe stays out of the table and has a value for this platform only. The variables
        // it names hold theirs for PLATFORM_ALL and are reached through the fallback.
        probe->setValue(PLATFORM_K7WINCE, false, c.value);
        EXPECT_EQ(isFolderRootedValue(variables, *probe, PLATFORM_K7WINCE, false), c.rooted);
    }
}

TEST(FolderRootedValues, CyclesAnswerFalseWithALoggedReasonAndAllPlatformsAreChecked)
{
    VariableTable variables;
    auto a = named(u"A", u"<B>\\a");
    auto b = named(u"B", u"<A>\\b");
    variables.add(a);
    variables.add(b);
    LogTail log;
    EXPECT_FALSE(isFolderRootedValue(variables, *a, PLATFORM_ALL, false));
    EXPECT_TRUE(log.contains("name each other in a cycle")) << log.text();

    // Rooted on every platform only when each platform's own value is.
    auto folder = named(u"F", u"<WINDOWS>\\x");
    EXPECT_TRUE(isFolderRootedForAllPlatforms(variables, *folder));
    // The value for PLATFORM_ALL is still rooted, but one platform with a plain path of its own is
    // enough to fail.
    folder->setValue(PLATFORM_QLWC, false, u"\\x");
    EXPECT_FALSE(isFolderRootedForAllPlatforms(variables, *folder));
    folder->setValue(PLATFORM_QLWC, false, u"<DESKTOP>");
    // Values stored for a group of platforms are checked too, not just those of single platforms.
    folder->setValue(PLATFORM_CONTROLLERS, false, u"relative");
    EXPECT_FALSE(isFolderRootedForAllPlatforms(variables, *folder));
    // Setting a value for the same key again overwrites it, and the empty text counts as rooted.
    folder->setValue(PLATFORM_CONTROLLERS, false, u"");
    folder->setValue(PLATFORM_WINDOWS, true, u"per-user values are not looked at");
    EXPECT_TRUE(isFolderRootedForAllPlatforms(variables, *folder));
}
