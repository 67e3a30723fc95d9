/*
 * Answers questions about the device from profile.ini in the device's state folder. The first
 * lookup reads and parses the file into a cache, and later ones use that copy until
 * resetProfileCache drops it. Lookups go through withProfile, which holds the cache's mutex, and
 * hand out copies; numbers are parsed from the text at each call. The file also supplies the ANSI
 * and OEM code pages to the code-page layer, through two functions that themselves read the
 * profile.
 */
#include "platform/os/device/DeviceProfile.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/OsText.h"

namespace platform {

namespace {

constexpr std::uintmax_t kMaxProfileBytes = std::uintmax_t {1} << 20;
constexpr long long kFirstCodePage = 2;
constexpr long long kLastCodePage = 0xFFFF;

struct Section {
    std::vector<std::string> keyOrder;                    // as written, first appearance
    std::unordered_map<std::string, std::string> values;  // by lower-case key
};

using Profile = std::unordered_map<std::string, Section>;  // by lower-case section name

struct Cache {
    std::mutex mutex;
    std::optional<Profile> profile;
    std::set<std::string> reported;  // "[section] key" of refused values already on stderr
};

// Built on first use, so that a lookup made while other files' static objects are being
// initialised finds it ready.
Cache& cache()
{
    static Cache c;
    return c;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::string_view trim(std::string_view text)
{
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

Profile parse(const std::string& text)
{
    Profile profile;
    // A UTF-8 byte order mark is dropped; otherwise it would become part of the first line and
    // hide a section or key there.
    std::istringstream in(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    std::string line;
    // Keys before the first section header belong to the section with the empty name. The pointer
    // stays valid while sections are added, as unordered_map does not move its elements.
    Section* current = &profile[""];
    while (std::getline(in, line)) {
        const std::string_view view = trim(line);
        if (view.empty() || view.front() == ';' || view.front() == '#')
            continue;
        if (view.front() == '[') {
            const size_t close = view.find(']');
            // A header without its bracket is skipped, and the keys after it go on into the
            // section before. A section named twice is continued, not replaced.
            if (close == std::string_view::npos)
                continue;
            current = &profile[lower(trim(view.substr(1, close - 1)))];
            continue;
        }
        // Only the first '=' splits, so a value may hold more of them. A ';' after the value is
        // part of the value, since comments are recognised only at the start of a line.
        const size_t equals = view.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(view.substr(0, equals));
        if (key.empty())
            continue;
        const std::string lowerKey = lower(key);
        // For a repeated key the last value wins, while place and spelling come from the first:
        // "Name=a" then "NAME=b" lists "Name" with the value "b".
        if (!current->values.count(lowerKey))
            current->keyOrder.emplace_back(key);
        current->values[lowerKey] = std::string(trim(view.substr(equals + 1)));
    }
    return profile;
}

// The pointer leads into the profile, so it may be used only while the cache's mutex is held.
const std::string* find(const Profile& profile, std::string_view section, std::string_view key)
{
    const auto s = profile.find(lower(section));
    if (s == profile.end())
        return nullptr;
    const auto v = s->second.values.find(lower(key));
    return v == s->second.values.end() ? nullptr : &v->second;
}

// The text of the profile file; empty (all defaults) when there is none, and also, with the
// reason on stderr, when it is not a plain file of at most kMaxProfileBytes: a pipe or a device
// node would block or never end.
std::string readProfileText(const std::filesystem::path& path)
{
    StateFileText file = readStateFile(path, kMaxProfileBytes);
    if (file.status == StateFileText::Status::Refused)
        std::fprintf(stderr, "device profile: %s; the defaults apply\n", file.reason.c_str());
    return file.status == StateFileText::Status::Read ? std::move(file.text) : std::string();
}

// Asks the profile at each call, so the answer follows a reload. It takes the cache's mutex and
// must not be called with that held.
UINT ansiSource()
{
    return profileAnsiCodePage();
}
UINT oemSource()
{
    return profileOemCodePage();
}

// Installs the code-page sources when the program starts (this file is part of every program
// that asks the device anything) and again at each profile load.
const bool g_codePagesInstalled = [] {
    setCodePageSources(&ansiSource, &oemSource);
    return true;
}();

// Runs `use` on the loaded profile, loading it first when needed.
template <class F> auto withProfile(F use)
{
    // `use` runs under a mutex that is not recursive: calling a profile function from it would
    // deadlock. What it returns must not point into the profile, which a reset can destroy as soon
    // as the lock is gone.
    bool loaded = false;
    std::unique_lock lock(cache().mutex);
    if (!cache().profile) {
        cache().profile = parse(readProfileText(deviceStateFolder() / "profile.ini"));
        loaded = true;
    }
    auto result = use(*cache().profile);
    // Unlocked before the sources are installed, because both of them lock the same mutex when
    // they are called.
    lock.unlock();
    if (loaded)
        setCodePageSources(&ansiSource, &oemSource);
    return result;
}

// Sign and value are kept apart so that the full unsigned 64-bit range fits and a caller can
// refuse a minus sign, even that of "-0".
struct Magnitude {
    bool negative = false;
    unsigned long long value = 0;
};

// A sign, then decimal digits or "0x" and hex digits, all 64 bits of them and nothing else.
std::optional<Magnitude> parseMagnitude(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::string value(text);
    const bool negative = value[0] == '-';
    const size_t start = negative || value[0] == '+' ? 1 : 0;
    // Needs at least one character after the "0x". "0x" alone is therefore read as decimal and
    // refused at the 'x'.
    const bool hex =
            value.size() > start + 2 && value[start] == '0' && (value[start + 1] == 'x' || value[start + 1] == 'X');
    const char* digits = value.c_str() + start + (hex ? 2 : 0);
    // strtoull would itself skip blanks and take a second sign, so "- 5" and "+-5" are stopped
    // here. A hex letter in a decimal number passes this test but is refused below, where the
    // parse has not reached the end.
    if (!*digits || !std::isxdigit(static_cast<unsigned char>(*digits)))
        return std::nullopt;
    char* end = nullptr;
    // strtoull sets errno only on failure, so an old ERANGE would otherwise refuse a good number.
    // The base is given outright: "010" is ten, not octal.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits, &end, hex ? 16 : 10);
    if (!end || *end != '\0' || errno == ERANGE)
        return std::nullopt;
    return Magnitude {negative, magnitude};
}

std::optional<long long> parseNumber(std::string_view text)
{
    const std::optional<Magnitude> number = parseMagnitude(text);
    if (!number)
        return std::nullopt;
    // Positive numbers up to 64 bits keep their bit pattern ("0xFFFFFFFFFFFFFFFF" is -1); a
    // negative one must fit.
    constexpr unsigned long long kNegativeLimit = 1ull << 63;
    if (!number->negative)
        return static_cast<long long>(number->value);
    // "-9223372036854775808" is the lowest number accepted; one further down is refused. That
    // lowest one is returned directly, as its magnitude does not fit a long long and could not be
    // negated.
    if (number->value > kNegativeLimit)
        return std::nullopt;
    return number->value == kNegativeLimit ? std::numeric_limits<long long>::min()
                                           : -static_cast<long long>(number->value);
}

// The value of a key, when the key is there.
std::optional<std::string> findValue(std::string_view section, std::string_view key)
{
    // Copies the text while the lock is held, so callers can parse or report it afterwards.
    return withProfile([&](const Profile& profile) -> std::optional<std::string> {
        const std::string* found = find(profile, section, key);
        return found ? std::optional<std::string>(*found) : std::nullopt;
    });
}

// Says once per loaded profile that a value of a key is not used.
void reportRefusedValue(std::string_view section, std::string_view key, const std::string& value,
                        const std::string& consequence)
{
    // The lower-case name is what is remembered, so a key asked for in another spelling is not
    // reported twice. The lock covers only the set; callers must not hold it already.
    std::string name = "[" + std::string(section) + "] " + std::string(key);
    {
        std::lock_guard lock(cache().mutex);
        if (!cache().reported.insert(lower(name)).second)
            return;
    }
    std::fprintf(stderr, "device profile: %s=%s %s\n", name.c_str(), value.c_str(), consequence.c_str());
}

}  // namespace

// A key that is there with nothing after the '=' gives an empty text, not the default.
std::string profileStringUtf8(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    (void)g_codePagesInstalled;
    return withProfile([&](const Profile& profile) {
        const std::string* value = find(profile, section, key);
        return value ? *value : std::string(defaultValue);
    });
}

std::u16string profileString(std::string_view section, std::string_view key, std::u16string_view defaultValue)
{
    const std::optional<std::string> value = findValue(section, key);
    if (!value)
        return std::u16string(defaultValue);
    std::u16string wide;
    // Text that does not convert from UTF-8 is dropped as a whole in favour of the default.
    if (!utf8ToUtf16(*value, wide))
        return std::u16string(defaultValue);
    return wide;
}

long long profileInt(std::string_view section, std::string_view key, long long defaultValue)
{
    const std::optional<std::string> value = findValue(section, key);
    if (!value)
        return defaultValue;
    // Text that is not a number gives the default without a word on stderr; the overload with
    // limits reports it.
    return parseNumber(*value).value_or(defaultValue);
}

long long profileInt(std::string_view section, std::string_view key, long long defaultValue, long long minimum,
                     long long maximum)
{
    const std::optional<std::string> value = findValue(section, key);
    if (!value)
        return defaultValue;
    const std::optional<long long> number = parseNumber(*value);
    // Both limits are included. The test sees the signed number, so "0xFFFFFFFFFFFFFFFF" counts as
    // -1 and fails a minimum of 2. The default itself is not tested.
    if (number && *number >= minimum && *number <= maximum)
        return *number;
    reportRefusedValue(section, key, *value,
                       "is not a number from " + std::to_string(minimum) + " to " + std::to_string(maximum) +
                               "; the default " + std::to_string(defaultValue) + " applies");
    return defaultValue;
}

// False both when the key is absent and when its value is refused, with the two results left
// untouched; only a refused value is reported.
bool profileDiskSpace(std::string_view key, ULONGLONG& freeBytes, ULONGLONG& totalBytes)
{
    const std::optional<std::string> value = findValue("DiskSpace", key);
    if (!value)
        return false;
    const size_t comma = value->find(',');
    std::optional<Magnitude> free;
    std::optional<Magnitude> total;
    if (comma != std::string::npos) {
        // "1000,4000" gives 1000 free of 4000. With "1,2,3" the second part is "2,3", which is no
        // number, so the value is refused. Magnitudes are used here because parseNumber would turn
        // sizes from 2^63 up into negative numbers.
        free = parseMagnitude(trim(std::string_view(*value).substr(0, comma)));
        total = parseMagnitude(trim(std::string_view(*value).substr(comma + 1)));
    }
    if (!free || !total || free->negative || total->negative || free->value > total->value) {
        reportRefusedValue("DiskSpace", key, *value,
                           "is not \"<free bytes>,<total bytes>\" with free no larger than total; the host's "
                           "figures apply");
        return false;
    }
    freeBytes = free->value;
    totalBytes = total->value;
    return true;
}

// Keys come in file order and in their first spelling; an unknown section gives an empty list.
std::vector<std::string> profileKeys(std::string_view section)
{
    return withProfile([&](const Profile& profile) {
        const auto s = profile.find(lower(section));
        return s == profile.end() ? std::vector<std::string>() : s->second.keyOrder;
    });
}

// A code page of the device: a page's number has 16 bits, and 0 and 1 name the device's own pages.
UINT profileAnsiCodePage()
{
    // "AnsiCodePage=1" lies below the first page allowed, so 1252 applies and stderr says so once.
    return static_cast<UINT>(profileInt("System", "AnsiCodePage", 1252, kFirstCodePage, kLastCodePage));
}

UINT profileOemCodePage()
{
    return static_cast<UINT>(profileInt("System", "OemCodePage", 437, kFirstCodePage, kLastCodePage));
}

void resetProfileCache()
{
    std::lock_guard lock(cache().mutex);
    // The next lookup reads the file again. Clearing the reported names as well lets a value that
    // is still refused be reported anew.
    cache().profile.reset();
    cache().reported.clear();
}

}  // namespace platform
