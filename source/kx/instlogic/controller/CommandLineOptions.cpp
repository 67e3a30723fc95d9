// The option words, one row each, in the order they are compared.
#include "source/kx/instlogic/controller/CommandLineOptions.h"

#include <cstdint>
#include <initializer_list>

#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// The values a word takes, at most two.
struct OptionWordValues {
    CString first;
    CString second;
};

using ApplyValues = bool (*)(InstallerOptions& options, CString& payloadPath, const OptionWordValues& values);

// A word sets its flag and stores its first value in its text (each when it has one), then hands
// its values to `apply` (when it has one), which answers false for a value it cannot take.
struct OptionWord {
    const WCHAR* words[3];  // alternative spellings; unused slots are null
    // How many tokens after the word are consumed as its values. It must not exceed 2, because
    // ParseOptions uses it to index an array of two slots.
    int valueCount;
    // A pointer to member, so that one loop can set whichever flag the row names. It can only turn
    // a flag on; clearing one needs an `apply` function.
    bool InstallerOptions::*flag;
    // Receives the first value only. A row with two values needs `apply` to store the second, as
    // create_backup does.
    CString InstallerOptions::*text;
    ApplyValues apply;
};

// A handle text as the device writes it with "%p": hexadecimal digits, an optional "0x" before
// them, anything after them ignored. False when no digit is there or the number does not fit.
bool readHandleText(const CString& text, HANDLE& handle)
{
    int index = 0;
    if (text.GetLength() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        index = 2;
    std::uint64_t value = 0;
    int digits = 0;
    for (; index < text.GetLength(); ++index, ++digits) {
        const WCHAR ch = text[index];
        int digit = 0;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        else
            break;
        // Tested before the shift, which would otherwise push the top digit out. "0x1F" goes 1,
        // then 1 * 16 + 15 = 31. With 64-bit pointers a 17th significant digit is refused, while
        // leading zeros cost nothing.
        if (value > (UINTPTR_MAX >> 4))
            return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    // Catches an empty text, a bare "0x" and a text that starts with another character. `handle`
    // is not touched on failure.
    if (digits == 0)
        return false;
    handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
    return true;
}

// An unknown mode stops the whole parse and leaves updateMode as it was.
bool setUpdateMode(InstallerOptions& options, CString&, const OptionWordValues& values)
{
    if (values.first.CompareNoCase(u"newversion") == 0)
        options.updateMode = UPDATE_MODE_NEW_VERSION;
    else if (values.first.CompareNoCase(u"features") == 0)
        options.updateMode = UPDATE_MODE_FEATURES;
    else {
        LogPrintf(u"Command line: unknown update mode \"%s\"", values.first.GetString());
        return false;
    }
    return true;
}

bool setRebootAsAdmin(InstallerOptions& options, CString&, const OptionWordValues& values)
{
    // Stored before the test, so after a failure rebootPlatform holds PLATFORM_UNKNOWN rather than
    // an earlier value.
    options.rebootPlatform = platformIdFromName(values.first);
    if (options.rebootPlatform == PLATFORM_UNKNOWN) {
        LogPrintf(u"Command line: unknown platform \"%s\"", values.first.GetString());
        return false;
    }
    return true;
}

bool setEmptyInstaller(InstallerOptions& options, CString&, const OptionWordValues& values)
{
    options.emptyInstallerPath = values.second;
    // A first value that is no handle is logged but does not stop the parse, and
    // emptyInstallerHandle keeps its value. An empty one, given as "", is passed over without a
    // log line.
    if (!values.first.IsEmpty() && !readHandleText(values.first, options.emptyInstallerHandle))
        LogPrintf(u"Command line: \"%s\" is no handle", values.first.GetString());
    return true;
}

bool setAdminStubNumber(InstallerOptions& options, CString&, const OptionWordValues& values)
{
    int number = 0;
    // A text that is no number leaves adminStubNumber unchanged and the parse goes on;
    // adminStubMode is already set by then.
    if (parseInt(values.first, number))
        options.adminStubNumber = number;
    return true;
}

// The payload path lives outside InstallerOptions, which is why the `apply` signature carries it
// as a separate argument.
bool setPayloadPath(InstallerOptions&, CString& payloadPath, const OptionWordValues& values)
{
    payloadPath = values.first;
    return true;
}

// Needed as a function because the flag column can only set a field to true, and this one has to
// become false.
bool clearUpdatesAllowed(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.updatesAllowed = false;
    return true;
}

// use_config and make_config share both configMode and configFile, so when both are given the
// later one decides mode and file together.
bool useConfig(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.configMode = CONFIG_MODE_USE;
    return true;
}

bool makeConfig(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.configMode = CONFIG_MODE_MAKE;
    return true;
}

// Writes the same field as setUntethered, so the later of the two words on the line wins.
bool setTethered(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.tetherMode = TETHER_MODE_TETHERED;
    return true;
}

bool setUntethered(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.tetherMode = TETHER_MODE_UNTETHERED;
    return true;
}

// The update_silently row already spends its flag column on updateSilently, so the second flag is
// set here.
bool setSilent(InstallerOptions& options, CString&, const OptionWordValues&)
{
    options.silent = true;
    return true;
}

bool setBackupSecond(InstallerOptions& options, CString&, const OptionWordValues& values)
{
    options.createBackupSecond = values.second;
    return true;
}

using OptionsRecord = InstallerOptions;

// Spellings left out of a row become null through aggregate initialization, and findOptionWord
// skips them. No spelling occurs in two rows, so the order does not change which row matches. A
// new word needs a row here, plus an `apply` function if it does more than set one flag and store
// its first value.
const OptionWord kOptionWords[] = {
        {{u"use_hal_win"}, 0, &OptionsRecord::useHalWin, nullptr, nullptr},
        {{u"admin_stub_mode"}, 1, &OptionsRecord::adminStubMode, nullptr, setAdminStubNumber},
        {{u"use_full_installer"}, 1, &OptionsRecord::useFullInstaller, nullptr, setPayloadPath},
        {{u"take_times"}, 0, &OptionsRecord::takeTimes, nullptr, nullptr},
        {{u"check_for_updates"}, 1, &OptionsRecord::checkForUpdates, &OptionsRecord::updateInfoFolder, nullptr},
        {{u"update_mode"}, 1, nullptr, nullptr, setUpdateMode},
        {{u"formobile"}, 0, &OptionsRecord::forMobile, nullptr, nullptr},
        {{u"uninstall_mode"}, 0, &OptionsRecord::uninstallMode, nullptr, nullptr},
        {{u"no_welcome"}, 0, &OptionsRecord::noWelcome, nullptr, nullptr},
        {{u"no_update"}, 0, nullptr, nullptr, clearUpdatesAllowed},
        {{u"override_live_update_url"}, 1, nullptr, &OptionsRecord::liveUpdateUrl, nullptr},
        {{u"use_config"}, 1, nullptr, &OptionsRecord::configFile, useConfig},
        {{u"make_config"}, 1, nullptr, &OptionsRecord::configFile, makeConfig},
        {{u"silent_mode", u"/quiet", u"/qn"}, 0, &OptionsRecord::silent, nullptr, nullptr},
        {{u"tethered"}, 0, nullptr, nullptr, setTethered},
        {{u"untethered"}, 0, nullptr, nullptr, setUntethered},
        {{u"update_silently"}, 0, &OptionsRecord::updateSilently, nullptr, setSilent},
        {{u"reboot_as_admin"}, 1, &OptionsRecord::rebootAsAdmin, nullptr, setRebootAsAdmin},
        {{u"dont_check_unique_instance"}, 0, &OptionsRecord::dontCheckUniqueInstance, nullptr, nullptr},
        {{u"wait_for_shutdown"}, 1, nullptr, &OptionsRecord::waitForShutdownName, nullptr},
        {{u"query_min_ver_for_uninst"},
         1,
         &OptionsRecord::dontCheckUniqueInstance,
         &OptionsRecord::minVersionQuery,
         nullptr},
        {{u"empty_installer"}, 2, &OptionsRecord::emptyInstaller, nullptr, setEmptyInstaller},
        {{u"uninstall_feature"}, 1, &OptionsRecord::silent, &OptionsRecord::uninstallFeature, clearUpdatesAllowed},
        {{u"show_message_for_debug"}, 0, &OptionsRecord::showMessageForDebug, nullptr, nullptr},
        {{u"check_installer_also_daily"}, 0, &OptionsRecord::checkInstallerAlsoDaily, nullptr, nullptr},
        {{u"dont_remove_orig_installer"}, 0, &OptionsRecord::dontRemoveOrigInstaller, nullptr, nullptr},
        {{u"finalize_registrations"}, 0, &OptionsRecord::finalizeRegistrations, nullptr, nullptr},
        {{u"validate_registrations"}, 0, &OptionsRecord::validateRegistrations, nullptr, nullptr},
        {{u"purge_shared_data"}, 0, &OptionsRecord::purgeSharedData, nullptr, nullptr},
        {{u"query_version_info"}, 0, &OptionsRecord::queryVersionInfo, nullptr, nullptr},
        {{u"create_backup"}, 2, &OptionsRecord::createBackup, &OptionsRecord::createBackupFirst, setBackupSecond},
};

// Compares whole tokens, so a prefix of a word does not match, and an empty token matches nothing.
const OptionWord* findOptionWord(const CString& token)
{
    for (const OptionWord& option : kOptionWords)
        for (const WCHAR* word : option.words)
            if (word && token.CompareNoCase(word) == 0)
                return &option;
    return nullptr;
}

}  // namespace

// For the line `tethered "a b"` the first call gives `tethered` and leaves position at 8. The
// second skips the space, finds quotes at 9 and 13, gives `a b` and leaves position at 14. The
// third returns false. On false neither position nor token is changed.
bool NextCommandLineToken(const CString& line, int& position, CString& token)
{
    const int length = line.GetLength();
    int index = position < 0 ? 0 : position;
    while (index < length && line[index] == u' ')
        ++index;
    if (index >= length)
        return false;
    if (line[index] == u'"') {
        const int close = line.Find(u'"', index + 1);
        if (close < 0)
            return false;
        token = line.Mid(index + 1, close - index - 1);
        // No space is required after the closing quote: `"a"b` gives `a` and then `b`. An empty
        // pair of quotes gives an empty token and still returns true.
        position = close + 1;
        return true;
    }
    // A quote inside an unquoted token is an ordinary character, so `a"b c"` splits at the space
    // into `a"b` and `c"`.
    int end = line.Find(u' ', index);
    if (end < 0)
        end = length;
    token = line.Mid(index, end - index);
    position = end;
    return true;
}

bool ParseOptions(const CString& line, InstallerOptions& options, CString& payloadPath)
{
    int position = 0;
    CString token;
    // An unclosed quote where a word is expected ends the loop and the parse succeeds with what
    // came before. The same quote where a value is expected makes the parse fail.
    while (NextCommandLineToken(line, position, token)) {
        const OptionWord* option = findOptionWord(token);
        if (!option)
            continue;
        OptionWordValues values;
        CString* slots[] = {&values.first, &values.second};
        for (int i = 0; i < option->valueCount; ++i) {
            // The next token is taken as the value without looking it up, so `use_config tethered`
            // names a file "tethered" and does not set the tether mode.
            if (!NextCommandLineToken(line, position, *slots[i])) {
                LogPrintf(u"Command line: \"%s\" lacks a value", token.GetString());
                return false;
            }
        }
        // Flag and text are set before `apply` can refuse. After reboot_as_admin with an unknown
        // platform, ParseOptions returns false while rebootAsAdmin is already true.
        if (option->flag)
            options.*(option->flag) = true;
        if (option->text)
            options.*(option->text) = values.first;
        if (option->apply && !option->apply(options, payloadPath, values))
            return false;
    }
    return true;
}
