// The registry API as the device's callers use it: values, sizes, names, enumeration, deletion.
#include <cstring>
#include <string>
#include <thread>

#include "platform_os/registry/RegistryFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// One value to be stored and read back. The data need not fit the type: the store must keep type
// and bytes as given, not a tidied form of them.
struct TypedCase {
    const char* what;
    DWORD type;
    Bytes data;
};

// Builds values that a text store could easily damage: odd sizes, missing or inner zeros, quotes,
// line breaks and half a surrogate pair. The string with an inner zero is built with an explicit
// length, as it would otherwise end at that zero; its 9 units are eight characters and the
// literal's own zero.
std::vector<TypedCase> typedCases()
{
    const Bytes text = RegistryTest::utf16Bytes(u"Program Files\\K\u00e4se \U0001F600");
    return {
            {"string with its zero", REG_SZ, text},
            {"string without its zero", REG_SZ, RegistryTest::utf16Bytes(u"abc", false)},
            {"string of odd size", REG_SZ, {'a', 0, 'b'}},
            {"string with an inner zero, quotes, control and lone surrogate", REG_SZ,
             RegistryTest::utf16Bytes(std::u16string(u"a\0\"\\\n%\xD800z", 9))},
            {"empty string", REG_SZ, {0, 0}},
            {"no data", REG_SZ, {}},
            {"expandable string", REG_EXPAND_SZ, RegistryTest::utf16Bytes(u"%windir%\\x")},
            {"binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x00, 0x7F}},
            {"empty binary", REG_BINARY, {}},
            {"dword", REG_DWORD, {0x2A, 0x00, 0x00, 0x80}},
            {"dword of three bytes", REG_DWORD, {1, 2, 3}},
            {"big-endian dword", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}},
            {"multi-string", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
            {"multi-string with an empty text inside", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
            {"multi-string of one zero", REG_MULTI_SZ, {0, 0}},
            {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0xF8}},
            {"none", REG_NONE, {}},
            {"type of our own", 0x12345678, {9, 8, 7}},
    };
}

// Reads each case back under the name its index gives, vA for 0, vB for 1 and so on up to vR. The
// names must match those made by the writing loop in the test below; `when` tells in a failure
// message which of the three passes it was.
void expectAllValues(HKEY key, const std::vector<TypedCase>& cases, const char* when)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        const auto got = RegistryTest::Value {cases[i].type, cases[i].data};
        EXPECT_EQ(RegistryTest::queryValue(key, name.c_str()), got) << cases[i].what << " " << when;
    }
}

TEST_F(RegistryTest, ValuesOfEveryTypeComeBackByteForByteInThisAndOtherProcesses)
{
    const auto cases = typedCases();
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Software\\Values");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i));
        ASSERT_EQ(setBytes(key, name.c_str(), cases[i].type, cases[i].data), ERROR_SUCCESS) << cases[i].what;
    }
    expectAllValues(key, cases, "as written");

    // Another process reading the store from disk sees the same bytes.
    EXPECT_EQ(inChild([&] {
                  // The child starts with a copy of what the parent has loaded. Without dropping
                  // it, the check would compare memory and not the file.
                  platform::resetRegistryForTests();
                  HKEY k = nullptr;
                  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Values", 0, KEY_READ, &k) != ERROR_SUCCESS)
                      return false;
                  expectAllValues(k, cases, "in a child");
                  // Failed expectations in the child are not seen by the parent's test run, so
                  // they are turned into the child's result.
                  return !::testing::Test::HasFailure();
              }),
              0);

    // So does this process after forgetting what it loaded.
    platform::resetRegistryForTests();
    // The handle from before the reset is not used again; the key is opened anew.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Values", 0, KEY_READ, &key), ERROR_SUCCESS);
    expectAllValues(key, cases, "after reloading");
}

TEST_F(RegistryTest, ValueWrittenByAnotherProcessIsSeenByAnOpenHandle)
{
    HKEY key = createKey(HKEY_CURRENT_USER, u"Shared");
    ASSERT_EQ(setBytes(key, u"n", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    // Read once before the other process writes, so that a value kept in memory here would be out
    // of date afterwards.
    ASSERT_EQ(queryValue(key, u"n")->data, (Bytes {1, 0, 0, 0}));
    // A value of the same size, written at once by another process.
    ASSERT_EQ(inChild([] {
                  HKEY k = nullptr;
                  return RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, KEY_WRITE, &k) == ERROR_SUCCESS &&
                         setBytes(k, u"n", REG_DWORD, {2, 0, 0, 0}) == ERROR_SUCCESS;
              }),
              0);
    // Neither reopened nor reset: the query itself has to notice the change. As the size is the
    // same and the writes lie close together, the file's size or a coarse time stamp would not
    // give it away.
    EXPECT_EQ(queryValue(key, u"n")->data, (Bytes {2, 0, 0, 0}));
}

TEST_F(RegistryTest, QueryFollowsTheSizeProtocol)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Software\\Sizes");
    const Bytes text = utf16Bytes(u"hello");  // 12 bytes
    ASSERT_EQ(setBytes(key, u"Text", REG_SZ, text), ERROR_SUCCESS);
    const Bytes dword = {7, 0, 0, 0};
    // A null name addresses the key's default value, which the last two rows of the table read.
    ASSERT_EQ(setBytes(key, nullptr, REG_DWORD, dword), ERROR_SUCCESS);

    struct Case {
        const char* what;
        const char16_t* name;
        bool withData;
        bool withSize;
        DWORD bufferSize;
        LONG result;
        // Compared only if a size was passed and the call gave ERROR_SUCCESS or ERROR_MORE_DATA;
        // the 0 in the other rows is a filler.
        DWORD sizeAfter;
    } cases[] = {
            {"no buffer asks for the size", u"Text", false, true, 0, ERROR_SUCCESS, 12},
            {"a short buffer", u"Text", true, true, 11, ERROR_MORE_DATA, 12},
            {"an exact buffer", u"Text", true, true, 12, ERROR_SUCCESS, 12},
            {"a larger buffer", u"Text", true, true, 64, ERROR_SUCCESS, 12},
            {"a buffer without its size", u"Text", true, false, 0, ERROR_INVALID_PARAMETER, 0},
            {"no buffer and no size checks presence", u"Text", false, false, 0, ERROR_SUCCESS, 0},
            {"names compare without case", u"tEXT", false, true, 0, ERROR_SUCCESS, 12},
            {"a missing value", u"Missing", false, true, 0, ERROR_FILE_NOT_FOUND, 0},
            {"the default value by null", nullptr, false, true, 0, ERROR_SUCCESS, 4},
            {"the default value by empty name", u"", true, true, 4, ERROR_SUCCESS, 4},
    };
    for (const Case& c : cases) {
        BYTE buffer[64];
        // A known pattern, so that a write into a buffer that is too short can be seen.
        std::memset(buffer, 0xCC, sizeof buffer);
        // Goes in as the buffer's size and comes back as the size of the data: 11 goes in for the
        // short buffer and 12 comes back, enough for a second try.
        DWORD size = c.bufferSize;
        DWORD type = 99;
        const LONG rc = RegQueryValueExW(key, c.name, nullptr, &type, c.withData ? buffer : nullptr,
                                         c.withSize ? &size : nullptr);
        EXPECT_EQ(rc, c.result) << c.what;
        if (c.withSize && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) {
            EXPECT_EQ(size, c.sizeAfter) << c.what;
        }
        if (rc == ERROR_MORE_DATA) {
            EXPECT_EQ(buffer[0], 0xCC) << c.what << ": a short buffer stays untouched";
        }
        if (rc == ERROR_SUCCESS && c.withData) {
            // Successful rows with a name read the text, those without one the default value.
            EXPECT_EQ(Bytes(buffer, buffer + size), c.name && *c.name ? text : dword) << c.what;
        }
        if (rc != ERROR_SUCCESS) {
            // The result code is also left as the last error, for callers that look there.
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(rc)) << c.what;
        }
    }

    DWORD size = 0;
    // A made-up handle value must be refused without being followed as a pointer.
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(std::uintptr_t {0x1234}), u"Text", nullptr, nullptr, nullptr,
                               &size),
              ERROR_INVALID_HANDLE);
    // Once closed, the handle is refused by a query and by a second close alike. A root is not
    // closed in that sense: closing it just succeeds.
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheCaseTheyWereCreatedWith)
{
    DWORD disposition = 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\MyApp\\\u00c4rger", 0, nullptr, 0, 0, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(setBytes(key, u"ValueName", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

    HKEY same = nullptr;
    // The same path in other case, including the letter outside ASCII, must reach the existing key
    // and not make a second one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\myapp\\\u00e4RGER", 0, nullptr, 0, 0, nullptr, &same,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Replaces the value made as "ValueName". The enumeration below finds one value with the
    // spelling of the first write, so a later write changes the data but not the name.
    ASSERT_EQ(setBytes(same, u"VALUENAME", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(key, u"valuename")->data, (Bytes {2, 0, 0, 0}));

    WCHAR name[64];
    // In and out: the room in the buffer goes in, the length without the closing zero comes back.
    // That is why it is set to 64 again before the keys are enumerated.
    DWORD length = 64;
    ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"ValueName");
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\MYAPP", 0, 0, &parent), ERROR_SUCCESS);
    length = 64;
    ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"\u00c4rger");
}

TEST_F(RegistryTest, KeyPathsCreateTheirParentsAndCollapseSeparators)
{
    DWORD disposition = 0;
    HKEY key = nullptr;
    // One call makes A, A\B and A\B\C; the disposition speaks of the last of them.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"A\\B\\C", 0, nullptr, 0, 0, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    // Separators at the start, at the end or doubled add no key names, and a null path opens the
    // root itself. Names count from the root, so neither "A\C" nor "B" is found.
    struct Case {
        const char16_t* path;
        LONG result;
    } opens[] = {
            {u"A", ERROR_SUCCESS},        {u"A\\B", ERROR_SUCCESS},        {u"\\A\\\\B\\C\\", ERROR_SUCCESS},
            {u"a\\b\\c", ERROR_SUCCESS},  {u"A\\C", ERROR_FILE_NOT_FOUND}, {u"A\\B\\C\\D", ERROR_FILE_NOT_FOUND},
            {u"B", ERROR_FILE_NOT_FOUND}, {nullptr, ERROR_SUCCESS},        {u"", ERROR_SUCCESS},
    };
    for (const Case& c : opens) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, c.path, 0, KEY_READ, &opened), c.result)
                << (c.path ? std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)) : "null");
        // The handle is filled in on success only; after a failure it stays null.
        EXPECT_EQ(opened != nullptr, c.result == ERROR_SUCCESS);
        RegCloseKey(opened);
    }
    // Roots are separate trees.
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &other), ERROR_FILE_NOT_FOUND);

    // A key below an open handle.
    HKEY b = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A\\B", 0, 0, &b), ERROR_SUCCESS);
    // A relative path below A\B arrives at the key made above, which the disposition confirms.
    ASSERT_EQ(RegCreateKeyExW(b, u"C", 0, nullptr, 0, 0, nullptr, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // Without a place for the handle the call is refused, even though the key exists.
    EXPECT_EQ(RegCreateKeyExW(b, u"C", 0, nullptr, 0, 0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

// A path of `depth` key names, each `length` units long.
std::u16string keyPath(size_t depth, size_t length = 1)
{
    std::u16string path;
    // Names run from a to z and then start over, so keyPath(3) gives a\b\c. The separator goes
    // before every name but the first.
    for (size_t i = 0; i < depth; ++i)
        path += (i ? u"\\" : u"") + std::u16string(length, static_cast<char16_t>(u'a' + i % 26));
    return path;
}

TEST_F(RegistryTest, NamesAndDataBeyondTheDeviceLimitsAreRefused)
{
    // This key is itself one below the root, which is why paths under it may have just 15 more
    // names: 1 + 15 = 16 fits, 1 + 16 = 17 does not.
    HKEY limits = createKey(HKEY_LOCAL_MACHINE, u"Limits");
    // Keys: names of 255 units, 16 keys below the root, as the device allows.
    struct KeyCase {
        const char* what;
        HKEY parent;
        std::u16string path;
        LONG result;
    } keys[] = {
            {"a name of 255 units", limits, keyPath(1, 255), ERROR_SUCCESS},
            {"a name of 256 units", limits, keyPath(1, 256), ERROR_INVALID_PARAMETER},
            {"a long name deep in the path", limits, keyPath(3) + u"\\" + keyPath(1, 256), ERROR_INVALID_PARAMETER},
            {"16 keys below the root", HKEY_CURRENT_USER, keyPath(16), ERROR_SUCCESS},
            {"17 keys below the root", HKEY_CURRENT_USER, keyPath(17), ERROR_INVALID_PARAMETER},
            {"16 keys of 255 units", HKEY_USERS, keyPath(16, 255), ERROR_SUCCESS},
            {"15 below a key one down", limits, keyPath(15), ERROR_SUCCESS},
            {"16 below a key one down", limits, keyPath(16), ERROR_INVALID_PARAMETER},
            {"separators do not count", limits, u"\\\\" + keyPath(15) + u"\\\\", ERROR_SUCCESS},
            {"512 keys", HKEY_CLASSES_ROOT, keyPath(512), ERROR_INVALID_PARAMETER},
    };
    for (const KeyCase& c : keys) {
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreateKeyExW(c.parent, c.path.c_str(), 0, nullptr, 0, 0, nullptr, &sub, nullptr), c.result)
                << c.what;
        EXPECT_EQ(sub != nullptr, c.result == ERROR_SUCCESS) << c.what;
        RegCloseKey(sub);
        // Opening a path beyond the limits gives ERROR_INVALID_PARAMETER as creating does, not
        // ERROR_FILE_NOT_FOUND: the limits are checked before the key is looked for.
        const LONG opened = RegOpenKeyExW(c.parent, c.path.c_str(), 0, 0, &sub);
        EXPECT_EQ(opened, c.result) << c.what;
        if (opened == ERROR_SUCCESS)
            RegCloseKey(sub);
    }
    // The limit counts from the root and not from the handle. A single short name is refused here
    // because it would be the 17th key.
    HKEY deepest = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, keyPath(16).c_str(), 0, 0, &deepest), ERROR_SUCCESS);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyExW(deepest, u"x", 0, nullptr, 0, 0, nullptr, &below, nullptr), ERROR_INVALID_PARAMETER)
            << "no key below the deepest one";

    // Value names keep their own limit: a name of 300 units is read back whole.
    const std::u16string valueName(16383, u'v');
    // One unit above the longest accepted value name, which has 16383.
    const std::u16string valueNameTooLong(16384, u'v');
    const std::u16string name300(300, u'n');
    EXPECT_EQ(setBytes(limits, valueName.c_str(), REG_BINARY, {1}), ERROR_SUCCESS);
    EXPECT_EQ(setBytes(limits, valueNameTooLong.c_str(), REG_BINARY, {1}), ERROR_INVALID_PARAMETER);
    ASSERT_EQ(setBytes(limits, name300.c_str(), REG_BINARY, {3}), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(limits, name300.c_str()), (Value {REG_BINARY, {3}}));
    // Null data is accepted only together with a size of 0, which stores an empty value.
    EXPECT_EQ(RegSetValueExW(limits, u"x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(limits, u"x", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    // A store file with a deeper key refuses that section, as any other broken line.
    platform::resetRegistryForTests();
    // Builds the same 16 names twice: `section` as a header for the store file, `path` for the
    // API. The separator left at the end of `path` is ignored when the key is opened.
    std::string section = "[HKEY_LOCAL_MACHINE";
    std::u16string path;
    for (int i = 0; i < 16; ++i) {
        section += "\\k";
        path += u"k\\";
    }
    // The first section has 16 keys below the root and is loaded; the second adds one more and is
    // dropped with its value. The reset above comes first, so that the next open reads this file
    // and not what was in memory.
    writeStore(section + "]\n\"kept\"=dword:00000001\n" + section + "\\k]\n\"lost\"=dword:00000001\n");
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &k), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(k, u"kept"), (Value {REG_DWORD, {1, 0, 0, 0}}));
    // Starts at 1 so that the 0 expected below has to come from the call.
    DWORD subKeys = 1;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u) << "the deeper section made no key";
}

TEST_F(RegistryTest, EnumerationIsSortedAndReportsTheEndAndShortBuffers)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Enum");
    // Created out of order, so that the sorted result cannot simply be the order of creation.
    for (const char16_t* name : {u"zeta", u"Alpha", u"beta", u"\u00c9clair"})
        RegCloseKey(createKey(key, name));
    const std::u16string longName(300, u'n');
    ASSERT_EQ(setBytes(key, longName.c_str(), REG_BINARY, {1, 2, 3, 4, 5}), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, u"b", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, u"A", REG_SZ, utf16Bytes(u"x")), ERROR_SUCCESS);

    std::vector<std::u16string> keys;
    WCHAR name[400];
    DWORD length = 0;
    LONG rc;
    // The length is set back to 400 on every turn, because each call overwrites it with the length
    // of the name just read. The loop ends on the first result that is not a success, kept in
    // `rc`.
    for (DWORD i = 0;
         (length = 400, rc = RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS;
         ++i)
        keys.emplace_back(name, length);
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    // The accented name comes after "zeta": the order goes by character code and not by a
    // language's alphabet.
    EXPECT_EQ(keys, (std::vector<std::u16string> {u"Alpha", u"beta", u"zeta", u"\u00c9clair"}));

    // A length that is too small comes back as the room needed, with the closing zero, while a
    // success reports it without: 6 here, but 5 for the same name in the loop above.
    length = 5;  // "Alpha" needs 6 with its zero
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(length, 6u);

    // Values: a 300-unit name is reported whole once the buffer is large enough.
    DWORD type = 0;
    length = 255;
    // Values are sorted too, as A, b and then the long name, so index 2 is the one with 300 units.
    EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
    ASSERT_EQ(length, 301u);
    BYTE data[8];
    DWORD dataSize = 2;
    // The 301 reported by the failed call, 300 units and the zero, now serves as the buffer size
    // and is just enough. The name fits; the 5 bytes of data do not fit into 2.
    EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 5u);
    EXPECT_EQ(std::u16string(name, length), longName) << "the name is filled in when only the data is short";
    EXPECT_EQ(type, REG_BINARY);
    dataSize = sizeof data;
    // `length` holds 300 from the call before, which is ample for a name of one unit.
    ASSERT_EQ(RegEnumValueW(key, 0, name, &length, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), u"A");
    // One letter and its closing zero, at two bytes each.
    EXPECT_EQ(dataSize, 4u);
    length = 400;
    EXPECT_EQ(RegEnumValueW(key, 3, name, &length, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, QueryInfoGivesCountsAndLongestNamesAndData)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Info");
    RegCloseKey(createKey(key, u"Short"));
    RegCloseKey(createKey(key, u"LongerName"));
    ASSERT_EQ(setBytes(key, u"Value", REG_BINARY, Bytes(40, 1)), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(key, u"V", REG_BINARY, Bytes(3, 1)), ERROR_SUCCESS);

    // All start at 9, a number none of the expected results has, so that a field the call left
    // alone would show.
    DWORD subKeys = 9, maxSubKey = 9, values = 9, maxValueName = 9, maxData = 9, classLength = 9;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, &classLength, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                               &maxValueName, &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    // Lengths of names are in units without the closing zero, 10 for "LongerName" and 5 for
    // "Value"; the longest data is in bytes. Each maximum is taken over all entries, not from the
    // last one written.
    EXPECT_EQ(maxSubKey, 10u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueName, 5u);
    EXPECT_EQ(maxData, 40u);
    EXPECT_EQ(classLength, 0u);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubkeysAndLeavesItsHandlesDeleted)
{
    // Creates Gone and Sub on the way. This handle to the lowest key stays open while the tree
    // above it is deleted.
    HKEY deep = createKey(HKEY_LOCAL_MACHINE, u"Software\\Gone\\Sub\\Deeper");
    ASSERT_EQ(setBytes(deep, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    HKEY keep = createKey(HKEY_LOCAL_MACHINE, u"Software\\Kept");
    HKEY software = createKey(HKEY_LOCAL_MACHINE, u"Software");

    // Named in other case than it was created, and deleted although it has subkeys.
    ASSERT_EQ(RegDeleteKeyW(software, u"GONE"), ERROR_SUCCESS);
    HKEY probe = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Gone\\Sub", 0, 0, &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kept", 0, 0, &probe), ERROR_SUCCESS);
    EXPECT_EQ(setBytes(keep, u"still", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

    DWORD size = 0;
    // The handle itself is still valid, only its key is gone, so calls through it report
    // ERROR_KEY_DELETED and not ERROR_INVALID_HANDLE. It must still be closed, and closing it
    // succeeds.
    EXPECT_EQ(RegQueryValueExW(deep, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(setBytes(deep, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_KEY_DELETED);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyExW(deep, u"X", 0, nullptr, 0, 0, nullptr, &below, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);

    // A path that names no key, such as a lone separator, is refused: otherwise it would mean the
    // key behind the handle, here a whole root.
    struct Case {
        HKEY key;
        const char16_t* subKey;
        LONG result;
    } refusals[] = {
            {software, u"Gone", ERROR_FILE_NOT_FOUND},
            {software, u"Missing\\Sub", ERROR_FILE_NOT_FOUND},
            {software, u"", ERROR_INVALID_PARAMETER},
            {software, nullptr, ERROR_INVALID_PARAMETER},
            {HKEY_LOCAL_MACHINE, u"\\", ERROR_INVALID_PARAMETER},
            {nullptr, u"Software", ERROR_INVALID_HANDLE},
    };
    for (const Case& c : refusals)
        EXPECT_EQ(RegDeleteKeyW(c.key, c.subKey), c.result);

    // Values go one at a time.
    EXPECT_EQ(RegDeleteValueW(keep, u"STILL"), ERROR_SUCCESS);
    // The first deletion, in other case, has already removed it.
    EXPECT_EQ(RegDeleteValueW(keep, u"still"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ThreadsAndProcessesWritingAtOnceLoseNoChange)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Busy");
    // Closed before the fork, so that each writer opens the key for itself and none works through
    // a shared handle.
    RegCloseKey(key);
    constexpr int kPerWriter = 60;
    // Reports failure by its result instead of an assertion, because it also runs in a child
    // process, where only the exit status reaches the test.
    auto writer = [](const std::u16string& prefix) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Busy", 0, KEY_WRITE, &k) != ERROR_SUCCESS)
            return false;
        for (int i = 0; i < kPerWriter; ++i) {
            // Two digits after the prefix, as in "first07", keep the 60 names of a writer
            // distinct, and the prefix keeps the writers apart.
            const std::u16string name = prefix + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                                        std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            const BYTE data[4] = {static_cast<BYTE>(i), 0, 0, 0};
            if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, data, 4) != ERROR_SUCCESS)
                return false;
        }
        return RegCloseKey(k) == ERROR_SUCCESS;
    };
    // Forked before the threads are started: a child gets only the calling thread, and a lock held
    // by another one at that moment would stay locked in it.
    const pid_t child = fork();
    // _exit leaves at once, so the child does not go on with the test run or its exit handlers.
    if (child == 0)
        _exit(writer(u"child") ? 0 : 1);
    bool a = false, b = false;
    std::thread first([&] { a = writer(u"first"); });
    std::thread second([&] { b = writer(u"second"); });
    // `a` and `b` are written by the threads and may be read only after both joins.
    first.join();
    second.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(a && b);

    // Forgets what this process has loaded, so the count below comes from the stored file, with
    // the child's writes in it.
    platform::resetRegistryForTests();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // Three writers with 60 names each make 180. A writer that saved an outdated copy over
    // another's change would leave fewer.
    EXPECT_EQ(values, 3u * kPerWriter);
}

}  // namespace
