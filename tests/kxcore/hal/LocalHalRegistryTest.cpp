/*
 * Exercises the registry calls of LocalHal and the helper functions built on them, against a store
 * kept on disk under the device root. Most tests write values through the helpers and read them
 * back by paths that differ in case or separator. Two tests fork, so that a second process works
 * on the same store while the parent has it loaded. Where the disk content itself matters,
 * platform::resetRegistryForTests drops the loaded state between writing and reading.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "kxcore/DeviceFixture.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/HalRegistry.h"

namespace {

const CString kKey = u"Software/Vendor/App";

// Copies the raw bytes, so the cases can compare what was stored without regard to its type.
std::vector<BYTE> bytesOf(const void* data, size_t size)
{
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + size);
}

}  // namespace

TEST(LocalHalRegistry, ValuesOfEachTypeComeBackByteForByte)
{
    DeviceFixture device;
    LocalHal hal;
    // The sizes below are taken with sizeof and so include the closing zero: this text has 7 units
    // and a zero, 16 bytes.
    const char16_t text[] = u"Value \u00e9";
    // Two zeros are written out and the literal adds a third, so the list ends in the double zero
    // of REG_MULTI_SZ: 9 units, 18 bytes.
    const char16_t multi[] = u"one\0two\0";
    const BYTE binary[] = {0, 1, 2, 0xFF, 0x80};
    const DWORD number = 0x12345678;
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
            {u"Sz", REG_SZ, bytesOf(text, sizeof text)},
            {u"Expand", REG_EXPAND_SZ, bytesOf(u"%ProgramFiles%\\x", 34)},
            {u"Binary", REG_BINARY, bytesOf(binary, sizeof binary)},
            {u"Dword", REG_DWORD, bytesOf(&number, 4)},
            {u"Multi", REG_MULTI_SZ, bytesOf(multi, sizeof multi)},
            {u"Empty", REG_BINARY, {}},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, c.name, c.type, c.data.data(),
                                  static_cast<DWORD>(c.data.size())));
    platform::resetRegistryForTests();  // read back from the store on disk
    for (const auto& c : cases) {
        DWORD type = 0;
        DWORD size = 0;
        // A null buffer with size 0 asks only for type and size; the size then sets the length of
        // the buffer for the second call. The key is spelled with other case and separators than
        // when it was written.
        ASSERT_TRUE(
                regReadValue(hal, HAL_HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor\\app", 0, c.name, type, nullptr, size));
        EXPECT_EQ(type, c.type);
        std::vector<BYTE> data(size);
        // The value name is upper-cased here to show that names are matched without regard to case
        // too.
        ASSERT_TRUE(regReadValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, CString(c.name).MakeUpper(), type, data.data(),
                                 size));
        EXPECT_EQ(data, c.data) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
}

TEST(LocalHalRegistry, TypedReadersCheckTheTypeFirst)
{
    DeviceFixture device;
    LocalHal hal;
    ASSERT_TRUE(writeRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Text", u"hello", false));
    ASSERT_TRUE(writeRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Path", u"%x%", true));
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Number", 42));
    // The empty text after "bc" ends the list, so "ignored" is stored but must not be returned.
    const char16_t multi[] = u"a\0bc\0\0ignored\0";
    ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"List", REG_MULTI_SZ,
                              reinterpret_cast<const BYTE*>(multi), sizeof multi));

    // The old content shows that a reader replaces its output on success and, further down, clears
    // it on failure.
    CString text = u"stale";
    EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Text", text));
    EXPECT_EQ(text, u"hello");
    EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Path", text));
    EXPECT_EQ(text, u"%x%");
    // A number is not turned into text: the wrong type makes the call fail and empties the text
    // that still held "%x%".
    EXPECT_FALSE(readRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Number", text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(readRegistryStringValue(hal, HAL_HKEY_CURRENT_USER, u"No\\Such", 0, u"Text", text));

    DWORD number = 7;
    EXPECT_TRUE(readRegistryDwordValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Number", number));
    EXPECT_EQ(number, 42u);
    // The variable holds 42 from the read before, so the 0 checked next must come from this
    // failing call.
    EXPECT_FALSE(readRegistryDwordValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Text", number));
    EXPECT_EQ(number, 0u);

    std::vector<CString> list {u"stale"};
    EXPECT_TRUE(regReadMultiStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"List", list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], u"a");
    EXPECT_EQ(list[1], u"bc");
    EXPECT_FALSE(regReadMultiStringValue(hal, HAL_HKEY_CURRENT_USER, kKey, 0, u"Text", list));
    EXPECT_TRUE(list.empty());
}

TEST(LocalHalRegistry, TextsWithoutTheirZeroStayInsideTheBuffer)
{
    DeviceFixture device;
    LocalHal hal;
    // Five units without a terminating zero, and an odd byte count.
    const char16_t raw[] = u"abcde";
    // Ten bytes are exactly the five units, so the reader has to take the end from the stored size
    // and not look for a zero.
    ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Bare", REG_SZ, reinterpret_cast<const BYTE*>(raw),
                              10));
    // Seven bytes are three units and a half; the half is dropped, which leaves "abc".
    ASSERT_TRUE(
            regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Odd", REG_SZ, reinterpret_cast<const BYTE*>(raw), 7));
    CString text;
    EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Bare", text));
    EXPECT_EQ(text, u"abcde");
    EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Odd", text));
    EXPECT_EQ(text, u"abc");
    std::vector<CString> list;
    // The same holds for lists: a last text without its zero still counts as an entry.
    ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"BareList", REG_MULTI_SZ,
                              reinterpret_cast<const BYTE*>(raw), 10));
    EXPECT_TRUE(regReadMultiStringValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"BareList", list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], u"abcde");
}

TEST(LocalHalRegistry, EnumerationReportsLongNamesWholeAndEndsOnEveryError)
{
    DeviceFixture device;
    LocalHal hal;
    // At 300 units the name does not fit a 256-unit buffer, so a fixed buffer of that size would
    // cut or lose it.
    const CString longName(u'n', 300);
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Short", 1));
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, longName, 2));
    HalRegKey key = 0;
    ASSERT_TRUE(hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, kKey, 0, 0, key));
    std::vector<CString> names;
    CString name;
    DWORD type = 0;
    // Enumeration has no count to ask for: the index rises until the call returns false. The
    // assertion on the index stops the test if that never happens.
    for (DWORD index = 0; hal.regEnumValues(key, index, name, type); ++index) {
        EXPECT_EQ(type, REG_DWORD);
        names.push_back(name);
        ASSERT_LT(index, 10u);
    }
    ASSERT_EQ(names.size(), 2u);
    // The order of values is not part of the contract here, so each name may stand at either
    // place.
    EXPECT_TRUE(names[0] == longName || names[1] == longName);
    EXPECT_TRUE(names[0] == u"Short" || names[1] == u"Short");
    EXPECT_TRUE(hal.regCloseKey(key));
    EXPECT_FALSE(hal.regEnumValues(key, 0, name, type));  // a closed handle ends a loop too
    // A failed call clears both outputs, so a caller cannot mistake the last good entry for a new
    // one.
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(type, 0u);
    EXPECT_FALSE(hal.regEnumValues(0x1234, 0, name, type));
}

TEST(LocalHalRegistry, KeysAreCreatedEnumeratedTestedAndDeletedAsTrees)
{
    DeviceFixture device;
    LocalHal hal;
    // Writing a value creates the whole path, so Software/Tree and Software/Tree/A come into being
    // without a value of their own.
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Software/Tree/A/Deep", 0, u"v", 1));
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Software/Tree/B", 0, u"v", 1));
    HalRegKey key = 0;
    ASSERT_TRUE(hal.regCreateKey(HAL_HKEY_LOCAL_MACHINE, u"Software/Tree/Empty", 0, key));
    hal.regCloseKey(key);

    bool empty = false;
    EXPECT_TRUE(hal.regKeyIsEmpty(HAL_HKEY_LOCAL_MACHINE, u"software\\tree\\empty", 0, empty));
    EXPECT_TRUE(empty);
    // Tree holds no values, only subkeys, and these alone make it count as not empty.
    EXPECT_TRUE(hal.regKeyIsEmpty(HAL_HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, empty));
    EXPECT_FALSE(empty);
    // A missing key is an error and not an empty key; the return value tells the two apart.
    EXPECT_FALSE(hal.regKeyIsEmpty(HAL_HKEY_LOCAL_MACHINE, u"Software\\None", 0, empty));

    ASSERT_TRUE(hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, 0, key));
    std::vector<std::u16string> names;
    CString name, className;
    for (DWORD i = 0; hal.regEnumKeys(key, i, name, className); ++i)
        names.push_back(name.str());
    hal.regCloseKey(key);
    // Only direct children are listed, so Deep does not appear, and they come in the order A, B,
    // Empty.
    EXPECT_EQ(names, (std::vector<std::u16string> {u"A", u"B", u"Empty"}));

    EXPECT_TRUE(regDeleteKeyTree(hal, HAL_HKEY_LOCAL_MACHINE, u"Software/Tree", 0));
    EXPECT_FALSE(hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"Software\\Tree\\A\\Deep", 0, 0, key));
    EXPECT_FALSE(hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, u"Software\\Tree", 0, 0, key));
    // The tree is gone by now, and deleting a missing key reports failure.
    EXPECT_FALSE(regDeleteKeyTree(hal, HAL_HKEY_LOCAL_MACHINE, u"Software/Tree", 0));
}

TEST(LocalHalRegistry, WritesFailWithoutFurtherCallsWhenTheKeyCannotBeMade)
{
    DeviceFixture device;
    LocalHal hal;
    // 0x1234 is neither a root key nor a handle that was opened here, so creating the key fails
    // and the helper must pass that on.
    EXPECT_FALSE(writeRegistryDwordValue(hal, 0x1234, u"Software\\X", 0, u"v", 1));
    DWORD type = 0, size = 0;
    EXPECT_FALSE(regReadValue(hal, HAL_HKEY_LOCAL_MACHINE, u"Software\\Missing", 0, u"v", type, nullptr, size));
}

namespace {

// Runs `work` in a child process that shares the device root, and returns its exit status.
template <typename Work> int inChildProcess(Work work)
{
    // The child starts with a copy of everything the parent had in memory, a loaded registry
    // included.
    const pid_t child = ::fork();
    // _exit ends the child at once: no exit handlers run and no copied output buffers are written
    // a second time, so the child cannot disturb the parent's test report.
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = -1;
    ::waitpid(child, &status, 0);
    // This is the raw status from waitpid, not the bare exit code. It is 0 only when `work`
    // returned true, and it stays -1 if the wait fails.
    return status;
}

// Values of the key, counted up to `limit`: a key that another process keeps filling could
// otherwise be enumerated for ever.
DWORD valueCount(LocalHal& hal, const CString& keyPath, DWORD limit = 0xFFFFFFFF)
{
    HalRegKey key = 0;
    // A key that cannot be opened counts as 0, so a caller can poll before the writer has created
    // it.
    if (!hal.regOpenKey(HAL_HKEY_LOCAL_MACHINE, keyPath, 0, 0, key))
        return 0;
    DWORD count = 0;
    CString name;
    DWORD type = 0;
    // The count is also the next index to ask for, and the limit is tested first so that no call
    // is made past it.
    while (count < limit && hal.regEnumValues(key, count, name, type))
        ++count;
    hal.regCloseKey(key);
    return count;
}

}  // namespace

TEST(LocalHalRegistry, ChangesReachOtherProcesses)
{
    DeviceFixture device;
    LocalHal hal;
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"FromParent", 1));
    // Status 0 needs both steps in the child: it reads the parent's value as 1 and then writes its
    // own.
    const int status = inChildProcess([] {
        LocalHal child;
        DWORD seen = 0;
        return readRegistryDwordValue(child, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"FromParent", seen) && seen == 1 &&
               writeRegistryStringValue(child, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"FromChild", u"child text", false);
    });
    ASSERT_EQ(status, 0);
    // The parent has the registry loaded and sees the child's change without being told.
    CString text;
    EXPECT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"FromChild", text));
    EXPECT_EQ(text, u"child text");
}

TEST(LocalHalRegistry, AWriterKilledMidwayLeavesAConsistentStore)
{
    DeviceFixture device;
    LocalHal hal;
    ASSERT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Before", 7));
    const CString many = u"Software\\Many";
    const pid_t child = ::fork();
    // This branch has no way out: the child writes v00000, v00001 and so on until the signal ends
    // it, so it never reaches the checks below.
    if (child == 0) {
        LocalHal writer;
        const CString padding(u'p', 2000);  // long texts make each save take a while
        for (int i = 0;; ++i) {
            CString name;
            name.Format(u"v%05d", i);
            writeRegistryStringValue(writer, HAL_HKEY_LOCAL_MACHINE, many, 0, name, padding + name, false);
        }
    }
    // Kill the writer once it is well under way, wherever it stands.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each poll stops counting at 40 values, and the deadline of 20 seconds keeps the test from
    // hanging if the writer makes no progress. The count check further down then reports that
    // case.
    while (valueCount(hal, many, 40) < 40 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    // Waiting here makes sure the writer is gone before the store is read, and leaves no zombie
    // behind.
    int status = 0;
    ::waitpid(child, &status, 0);

    platform::resetRegistryForTests();  // read the store from disk
    const DWORD count = valueCount(hal, many);
    EXPECT_GE(count, 40u);
    // The values were written in rising order, so `count` survivors must be exactly v00000 up to
    // count - 1, without a gap. Each text ends in its own name, which exposes a value that was cut
    // short or filed under another name.
    for (DWORD i = 0; i < count; ++i) {
        CString name;
        name.Format(u"v%05d", static_cast<int>(i));
        CString text;
        ASSERT_TRUE(readRegistryStringValue(hal, HAL_HKEY_LOCAL_MACHINE, many, 0, name, text)) << i;
        EXPECT_EQ(text, CString(u'p', 2000) + name) << i;
    }
    // A value saved before the writer started must survive the kill as well.
    DWORD before = 0;
    EXPECT_TRUE(readRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"Before", before));
    EXPECT_EQ(before, 7u);
    // The store takes changes again and no line of it was refused.
    EXPECT_TRUE(writeRegistryDwordValue(hal, HAL_HKEY_LOCAL_MACHINE, kKey, 0, u"After", 8));
    EXPECT_FALSE(device.exists(".device/registry.reg.bad"));
}
