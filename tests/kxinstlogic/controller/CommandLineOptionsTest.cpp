// The command line: every option word with the options it implies, quoting, and lines that a
// careless or hostile caller may pass. Each case compares the whole record, so a word that sets
// more than it should is caught too.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Utf8.h"
#include "source/kx/instlogic/controller/CommandLineOptions.h"

namespace {

using ExpectedOptions = std::function<void(InstallerOptions&, CString& payload)>;

// The line is borrowed, not copied, so a string built at run time must outlive the table that
// points to it.
struct CommandLineCase {
    const char16_t* line;
    // False says that the line was refused, not that nothing was set: options read before the bad
    // word are still compared.
    bool result;
    ExpectedOptions expect;  // applied to default options and an empty payload path
};

// Runs each line against fresh default options. An expectation names only what differs from the
// defaults, so any further option that a word sets makes the comparison fail.
void checkCommandLines(const CommandLineCase* begin, const CommandLineCase* end)
{
    for (const CommandLineCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(c->line));
        InstallerOptions expected;
        CString expectedPayload;
        // A null expectation means that the options stay at their defaults and the payload path
        // stays empty.
        if (c->expect)
            c->expect(expected, expectedPayload);
        InstallerOptions options;
        CString payload;
        EXPECT_EQ(ParseOptions(c->line, options, payload), c->result);
        // The payload path is compared separately because ParseOptions hands it out beside the
        // record, not in it.
        EXPECT_TRUE(options == expected);
        EXPECT_EQ(payload, expectedPayload);
    }
}

// Turns a plain number into a handle for comparison; nothing is opened, so there is nothing to
// close.
HANDLE handleOfValue(std::uintptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

TEST(ParseOptions, EachWordSetsItsOptionsAndThoseItImplies)
{
    // One word to a line, so an implied option cannot come from a neighbour. Mixed spellings such
    // as "/QN" and "FEATURES" show that words and their values match without regard to case.
    const CommandLineCase cases[] = {
            {u"", true, nullptr},
            {u"use_hal_win", true, [](InstallerOptions& o, CString&) { o.useHalWin = true; }},
            {u"admin_stub_mode 7", true,
             [](InstallerOptions& o, CString&) {
                 o.adminStubMode = true;
                 o.adminStubNumber = 7;
             }},
            {u"use_full_installer \\Temp\\full.exe", true,
             [](InstallerOptions& o, CString& payload) {
                 // The flag goes into the options, but the path comes back through the separate
                 // payload parameter.
                 o.useFullInstaller = true;
                 payload = u"\\Temp\\full.exe";
             }},
            {u"take_times", true, [](InstallerOptions& o, CString&) { o.takeTimes = true; }},
            {u"check_for_updates \\Temp\\info", true,
             [](InstallerOptions& o, CString&) {
                 o.checkForUpdates = true;
                 o.updateInfoFolder = u"\\Temp\\info";
             }},
            {u"update_mode newversion", true,
             [](InstallerOptions& o, CString&) { o.updateMode = UPDATE_MODE_NEW_VERSION; }},
            {u"update_mode FEATURES", true, [](InstallerOptions& o, CString&) { o.updateMode = UPDATE_MODE_FEATURES; }},
            {u"formobile", true, [](InstallerOptions& o, CString&) { o.forMobile = true; }},
            {u"uninstall_mode", true, [](InstallerOptions& o, CString&) { o.uninstallMode = true; }},
            {u"no_welcome", true, [](InstallerOptions& o, CString&) { o.noWelcome = true; }},
            {u"no_update", true, [](InstallerOptions& o, CString&) { o.updatesAllowed = false; }},
            {u"override_live_update_url http://127.0.0.1:8080/up", true,
             [](InstallerOptions& o, CString&) { o.liveUpdateUrl = u"http://127.0.0.1:8080/up"; }},
            {u"use_config cfg.xml", true,
             [](InstallerOptions& o, CString&) {
                 o.configMode = CONFIG_MODE_USE;
                 o.configFile = u"cfg.xml";
             }},
            {u"make_config cfg.xml", true,
             [](InstallerOptions& o, CString&) {
                 o.configMode = CONFIG_MODE_MAKE;
                 o.configFile = u"cfg.xml";
             }},
            {u"silent_mode", true, [](InstallerOptions& o, CString&) { o.silent = true; }},
            {u"/quiet", true, [](InstallerOptions& o, CString&) { o.silent = true; }},
            {u"/QN", true, [](InstallerOptions& o, CString&) { o.silent = true; }},
            {u"tethered", true, [](InstallerOptions& o, CString&) { o.tetherMode = TETHER_MODE_TETHERED; }},
            {u"untethered", true, [](InstallerOptions& o, CString&) { o.tetherMode = TETHER_MODE_UNTETHERED; }},
            {u"update_silently", true,
             [](InstallerOptions& o, CString&) {
                 // Updating silently also makes the whole run silent, although "silent_mode" is
                 // not on the line.
                 o.updateSilently = true;
                 o.silent = true;
             }},
            {u"reboot_as_admin win32", true,
             [](InstallerOptions& o, CString&) {
                 // The platform name is matched without regard to case: "win32" gives
                 // PLATFORM_WIN32.
                 o.rebootAsAdmin = true;
                 o.rebootPlatform = PLATFORM_WIN32;
             }},
            {u"dont_check_unique_instance", true,
             [](InstallerOptions& o, CString&) { o.dontCheckUniqueInstance = true; }},
            {u"wait_for_shutdown setup_old", true,
             [](InstallerOptions& o, CString&) { o.waitForShutdownName = u"setup_old"; }},
            {u"query_min_ver_for_uninst 5.1", true,
             [](InstallerOptions& o, CString&) {
                 // The query also switches off the check for a single instance, as
                 // "dont_check_unique_instance" would.
                 o.minVersionQuery = u"5.1";
                 o.dontCheckUniqueInstance = true;
             }},
            {u"empty_installer 00001A2B \"\\Storage Card\\setup.exe\"", true,
             [](InstallerOptions& o, CString&) {
                 // The first value is read as hexadecimal even without a prefix: 00001A2B is
                 // 0x1A2B, or 6699. The quotes around the second value keep its blank and are not
                 // part of the path.
                 o.emptyInstaller = true;
                 o.emptyInstallerHandle = handleOfValue(0x1A2B);
                 o.emptyInstallerPath = u"\\Storage Card\\setup.exe";
             }},
            {u"uninstall_feature Help", true,
             [](InstallerOptions& o, CString&) {
                 // Removing a feature implies a silent run without updates, so this one word
                 // changes three options.
                 o.uninstallFeature = u"Help";
                 o.silent = true;
                 o.updatesAllowed = false;
             }},
            {u"show_message_for_debug", true, [](InstallerOptions& o, CString&) { o.showMessageForDebug = true; }},
            {u"check_installer_also_daily", true,
             [](InstallerOptions& o, CString&) { o.checkInstallerAlsoDaily = true; }},
            {u"dont_remove_orig_installer", true,
             [](InstallerOptions& o, CString&) { o.dontRemoveOrigInstaller = true; }},
            {u"finalize_registrations", true, [](InstallerOptions& o, CString&) { o.finalizeRegistrations = true; }},
            {u"validate_registrations", true, [](InstallerOptions& o, CString&) { o.validateRegistrations = true; }},
            {u"purge_shared_data", true, [](InstallerOptions& o, CString&) { o.purgeSharedData = true; }},
            {u"query_version_info", true, [](InstallerOptions& o, CString&) { o.queryVersionInfo = true; }},
            {u"create_backup \\Backups b.7z", true,
             [](InstallerOptions& o, CString&) {
                 // Takes two values in order; with only one of them the line is refused and none
                 // of the three options is set, as the test of bad lines shows.
                 o.createBackup = true;
                 o.createBackupFirst = u"\\Backups";
                 o.createBackupSecond = u"b.7z";
             }},
    };
    checkCommandLines(std::begin(cases), std::end(cases));
}

TEST(ParseOptions, CombinationsQuotingAndRepeats)
{
    // A later word wins over an earlier one of the same kind: "tethered untethered" ends
    // untethered. A number that cannot be read is no error for "admin_stub_mode": the flag is set
    // and the number keeps its default.
    const CommandLineCase cases[] = {
            {u"  SILENT_MODE   No_Update  ", true,
             [](InstallerOptions& o, CString&) {
                 // Blanks before, between and after the words make no empty tokens.
                 o.silent = true;
                 o.updatesAllowed = false;
             }},
            {u"use_config \"\\My Documents\\my config.xml\" no_welcome", true,
             [](InstallerOptions& o, CString&) {
                 // The quoted value is one token despite its blanks, and reading goes on after the
                 // closing quote, so "no_welcome" still counts.
                 o.configMode = CONFIG_MODE_USE;
                 o.configFile = u"\\My Documents\\my config.xml";
                 o.noWelcome = true;
             }},
            {u"tethered untethered", true,
             [](InstallerOptions& o, CString&) { o.tetherMode = TETHER_MODE_UNTETHERED; }},
            {u"use_config a.xml make_config b.xml", true,
             [](InstallerOptions& o, CString&) {
                 // Mode and file are both replaced. Keeping "a.xml" with the new mode would mix
                 // two words of the line.
                 o.configMode = CONFIG_MODE_MAKE;
                 o.configFile = u"b.xml";
             }},
            {u"admin_stub_mode many", true, [](InstallerOptions& o, CString&) { o.adminStubMode = true; }},
            {u"empty_installer \"\" \\Temp\\copy.exe", true,
             [](InstallerOptions& o, CString&) {
                 // An empty pair of quotes is a value of its own and gives no handle. If it were
                 // skipped, "\Temp\copy.exe" would be taken for the handle and the path would be
                 // missing.
                 o.emptyInstaller = true;
                 o.emptyInstallerPath = u"\\Temp\\copy.exe";
             }},
            {u"empty_installer 0x10 p", true,
             [](InstallerOptions& o, CString&) {
                 // A "0x" prefix is accepted as well; 0x10 is 16.
                 o.emptyInstaller = true;
                 o.emptyInstallerHandle = handleOfValue(0x10);
                 o.emptyInstallerPath = u"p";
             }},
            // A value that is no number: the flag and path stay, the handle stays none.
            {u"empty_installer zz p", true,
             [](InstallerOptions& o, CString&) {
                 o.emptyInstaller = true;
                 o.emptyInstallerPath = u"p";
             }},
            {u"empty_installer FFFFFFFFFFFFFFFFF p", true,
             [](InstallerOptions& o, CString&) {
                 // The number is too large for a handle. It must give no handle at all, not one
                 // cut down to the digits that fit.
                 o.emptyInstaller = true;
                 o.emptyInstallerPath = u"p";
             }},
            // Words are whole tokens; tabs do not separate; quotes inside a token are characters.
            {u"silent_mode=1 no_update\tformobile sil\"ent_mode", true, nullptr},
            {u"\"silent_mode\"", true, [](InstallerOptions& o, CString&) { o.silent = true; }},
            {u"reboot_as_admin All", true,
             [](InstallerOptions& o, CString&) {
                 // "All" is a valid platform name here, not only the names of single platforms.
                 o.rebootAsAdmin = true;
                 o.rebootPlatform = PLATFORM_ALL;
             }},
    };
    checkCommandLines(std::begin(cases), std::end(cases));
}

TEST(ParseOptions, BadLinesFailCleanlyAndKeepWhatWasRead)
{
    // These strings stay alive to the end of the test, because the table below holds only pointers
    // into them.
    const std::u16string huge(100000, u'x');
    const std::u16string hugeQuoted = u"use_config \"" + std::u16string(100000, u'y') + u"\" formobile";
    // An unknown word of 100000 characters is passed over like a short one, and the word after it
    // is still read.
    const std::u16string hugeUnknown = huge + u" take_times";
    // What a refused line leaves depends on the word. "reboot_as_admin" keeps its flag although
    // the platform is unknown, while "update_mode", "create_backup" and "empty_installer" set
    // nothing when a value is missing.
    const CommandLineCase cases[] = {
            {u"update_mode", false, nullptr},
            {u"take_times update_mode   ", false, [](InstallerOptions& o, CString&) { o.takeTimes = true; }},
            {u"update_mode sideways", false, nullptr},
            {u"reboot_as_admin Atari", false, [](InstallerOptions& o, CString&) { o.rebootAsAdmin = true; }},
            {u"create_backup \\only_one", false, nullptr},
            {u"empty_installer 12", false, nullptr},
            // An unclosed quote where a value is expected: the value is missing.
            {u"use_config \"\\My Documents\\cfg.xml", false, nullptr},
            // Where a word is expected, the rest of the line is ignored.
            {u"no_welcome \"silent_mode formobile", true, [](InstallerOptions& o, CString&) { o.noWelcome = true; }},
            {u"\"", true, nullptr},
            {u"\"\"", true, nullptr},
            {hugeUnknown.c_str(), true, [](InstallerOptions& o, CString&) { o.takeTimes = true; }},
            {hugeQuoted.c_str(), true,
             [](InstallerOptions& o, CString&) {
                 // The long value has to arrive whole, without being cut, and "formobile" after
                 // its closing quote still has to be seen.
                 o.configMode = CONFIG_MODE_USE;
                 o.configFile = CString(std::u16string(100000, u'y'));
                 o.forMobile = true;
             }},
    };
    checkCommandLines(std::begin(cases), std::end(cases));
}

TEST(NextCommandLineToken, WalksTheLine)
{
    // Seventeen characters, positions 0 to 16. They cover leading blanks, a quoted token directly
    // followed by an empty one, a quote inside a word, and an unclosed quote at the end.
    const CString line = u"  a \"b c\"\"\" d\"e \"";
    int position = 0;
    CString token;
    // The brackets make the empty token visible; without them it would vanish from the joined
    // text.
    std::u16string seen;
    while (NextCommandLineToken(line, position, token))
        seen += u"[" + token.str() + u"]";
    EXPECT_EQ(seen, u"[a][b c][][d\"e]");
    // The last token d"e fills positions 12 to 14, so reading stopped at 15. The failed call on
    // the unclosed quote at 16 leaves the position there.
    EXPECT_EQ(position, 15);
    // A position past the end, or before the start, is handled.
    position = 1000;
    EXPECT_FALSE(NextCommandLineToken(line, position, token));
    // A negative position counts as the start of the line, so the first token comes back again.
    position = -5;
    ASSERT_TRUE(NextCommandLineToken(line, position, token));
    EXPECT_EQ(token, u"a");
}
