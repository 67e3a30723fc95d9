// Registry changes held back by a run: seen at once by this process, written to the store
// together, merged with what other processes wrote meanwhile, and written before another program
// starts or is waited for, on RegFlushKey and at exit.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/os/internal/RegistryStore.h"
#include "platform/os/process/ProcessApi.h"
#include "platform_os/registry/RegistryFixture.h"

namespace {

std::vector<BYTE> dwordBytes(unsigned value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), 0, 0};
}

std::u16string numbered(const char16_t* prefix, int i)
{
    std::u16string name(prefix);
    for (char c : std::to_string(i))
        name += static_cast<char16_t>(c);
    return name;
}

class RegistryChangeRunTest : public RegistryTest {
protected:
    // How many times the store was written: the generation the writers count in the lock file.
    std::uint64_t generation() const
    {
        std::uint64_t value = 0;
        const int fd = ::open((stateFolder() / "registry.lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::pread(fd, &value, sizeof value, 0) != sizeof value)
            value = 0;
        if (fd >= 0)
            ::close(fd);
        return value;
    }

    // The values of a key as a reader of the file alone sees them (as another process does):
    // name and first data byte.
    std::map<std::u16string, int> valuesInFile(const std::u16string& keyName) const
    {
        std::map<std::u16string, int> values;
        platform::RegistryStore reader(stateFolder());
        reader.read([&](const platform::RegistryRoots& roots) -> LONG {
            const platform::RegistryNode* key = roots[2].findSubKey(platform::foldRegistryName(keyName));
            for (size_t i = 0; key && i < key->valueCount(); ++i) {
                const auto& value = key->valueAt(i);
                values[value.name] = value.data.empty() ? -1 : value.data[0];
            }
            return ERROR_SUCCESS;
        });
        return values;
    }

    bool keyInFile(const std::u16string& keyName, const std::u16string& subKey) const
    {
        platform::RegistryStore reader(stateFolder());
        return reader.read([&](const platform::RegistryRoots& roots) -> LONG {
            const platform::RegistryNode* key = roots[2].findSubKey(platform::foldRegistryName(keyName));
            return key && key->findSubKey(platform::foldRegistryName(subKey)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }) == ERROR_SUCCESS;
    }
};

TEST_F(RegistryChangeRunTest, ChangesAreSeenAtOnceAndWrittenTogetherWhenTheLastRunEnds)
{
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Held");
    ASSERT_EQ(setBytes(key, u"gone", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    HKEY doomed = createKey(key, u"Doomed");
    ASSERT_EQ(setBytes(doomed, u"inside", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    const std::string before = readStore();
    const std::uint64_t written = generation();
    constexpr int kValues = 300;
    {
        platform::RegistryChangeRun run;
        for (int i = 0; i < kValues; ++i)
            ASSERT_EQ(setBytes(key, numbered(u"v", i).c_str(), REG_DWORD, dwordBytes(i)), ERROR_SUCCESS);
        DWORD disposition = 0;
        HKEY added = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key, u"Added\\Deeper", 0, nullptr, 0, 0, nullptr, &added, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        ASSERT_EQ(setBytes(added, u"x", REG_DWORD, dwordBytes(7)), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueW(key, u"gone"), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteKeyW(key, u"Doomed"), ERROR_SUCCESS);
        {
            platform::RegistryChangeRun inner;
            ASSERT_EQ(setBytes(key, u"inner", REG_DWORD, dwordBytes(2)), ERROR_SUCCESS);
            EXPECT_EQ(inner.end(), ERROR_SUCCESS);
        }

        // This process sees its changes; the file and its other readers do not yet.
        EXPECT_EQ(queryValue(key, u"v299"), (Value {REG_DWORD, dwordBytes(299)}));
        EXPECT_EQ(queryValue(added, u"x"), (Value {REG_DWORD, dwordBytes(7)}));
        EXPECT_EQ(queryValue(key, u"gone"), std::nullopt);
        EXPECT_EQ(RegOpenKeyExW(key, u"Doomed", 0, 0, &doomed), ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(RegCreateKeyExW(key, u"Added\\Deeper", 0, nullptr, 0, 0, nullptr, &added, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        EXPECT_EQ(readStore(), before);
        EXPECT_EQ(generation(), written);
        EXPECT_EQ(valuesInFile(u"Held").count(u"gone"), 1u);
    }
    EXPECT_EQ(generation(), written + 1) << "one write of the store for the whole run";
    const auto values = valuesInFile(u"Held");
    EXPECT_EQ(values.size(), kValues + 1u);
    EXPECT_EQ(values.count(u"gone"), 0u);
    EXPECT_EQ(values.at(u"v123"), 123);
    EXPECT_EQ(values.at(u"inner"), 2);
    EXPECT_FALSE(keyInFile(u"Held", u"Doomed"));
    EXPECT_TRUE(keyInFile(u"Held", u"Added"));

    // Outside a run every change is on disk when its call returns.
    ASSERT_EQ(setBytes(key, u"now", REG_DWORD, dwordBytes(3)), ERROR_SUCCESS);
    EXPECT_EQ(valuesInFile(u"Held").at(u"now"), 3);
}

// Two processes, each in its own run, write in turns and flush between them: every value of both
// survives, and what one deleted stays deleted although the other's tree still held it.
TEST_F(RegistryChangeRunTest, FlushesOfTwoProcessesInTurnKeepEachOthersChanges)
{
    HKEY shared = createKey(HKEY_LOCAL_MACHINE, u"Shared");
    ASSERT_EQ(setBytes(shared, u"parents old", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    ASSERT_EQ(setBytes(shared, u"childs old", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const auto pass = [](int fd) { return ::write(fd, "t", 1) == 1; };
    const auto await = [](int fd) {
        char c = 0;
        return ::read(fd, &c, 1) == 1;
    };
    constexpr int kHalf = 40;
    const auto writeValues = [&](const char16_t* prefix, int from) {
        for (int i = from; i < from + kHalf; ++i) {
            if (setBytes(shared, numbered(prefix, i).c_str(), REG_DWORD, dwordBytes(i)) != ERROR_SUCCESS)
                return false;
        }
        return true;
    };

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = await(toChild[0]);
        {
            platform::RegistryChangeRun run;
            ok = ok && writeValues(u"c", 0) && RegFlushKey(shared) == ERROR_SUCCESS && pass(toParent[1]);
            ok = ok && await(toChild[0]) && writeValues(u"c", kHalf);
            ok = ok && RegDeleteValueW(shared, u"childs old") == ERROR_SUCCESS && run.end() == ERROR_SUCCESS;
        }
        _exit(ok && pass(toParent[1]) ? 0 : 1);
    }
    {
        platform::RegistryChangeRun run;
        ASSERT_TRUE(writeValues(u"p", 0));
        ASSERT_EQ(RegDeleteValueW(shared, u"parents old"), ERROR_SUCCESS);
        ASSERT_TRUE(pass(toChild[1]) && await(toParent[0]));
        // The child's flush changed the file since this process last looked.
        EXPECT_EQ(RegFlushKey(shared), ERROR_SUCCESS);
        EXPECT_EQ(queryValue(shared, u"c7"), (Value {REG_DWORD, dwordBytes(7)}));
        ASSERT_TRUE(writeValues(u"p", kHalf));
        ASSERT_TRUE(pass(toChild[1]) && await(toParent[0]));
        // And again: this process sees its own held changes together with the child's.
        EXPECT_EQ(queryValue(shared, u"p47"), (Value {REG_DWORD, dwordBytes(47)}));
        EXPECT_EQ(queryValue(shared, u"c47"), (Value {REG_DWORD, dwordBytes(47)}));
        EXPECT_EQ(queryValue(shared, u"childs old"), std::nullopt);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);

    const auto values = valuesInFile(u"Shared");
    EXPECT_EQ(values.size(), 4u * kHalf);
    for (int i = 0; i < 2 * kHalf; ++i) {
        EXPECT_EQ(values.count(numbered(u"p", i)), 1u) << i;
        EXPECT_EQ(values.count(numbered(u"c", i)), 1u) << i;
    }
    EXPECT_EQ(values.count(u"parents old"), 0u);
    EXPECT_EQ(values.count(u"childs old"), 0u);
}

// Held changes reach the file before a program starts and before it is waited for, on RegFlushKey
// and when the process exits; a kill loses them and leaves the store as it was. A flush that
// fails drops them.
TEST_F(RegistryChangeRunTest, HeldChangesAreWrittenWhereAnotherProgramCouldLookAndLostOnlyByAKill)
{
    device_->installHelper("kxcore_child", "bin/child");
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Points");
    const auto inFile = [&](const char16_t* name) { return valuesInFile(u"Points").count(name) == 1; };
    platform::RegistryChangeRun run;

    ASSERT_EQ(setBytes(key, u"before start", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    PROCESS_INFORMATION info {};
    WCHAR sleepLine[] = u"sleep";
    ASSERT_TRUE(
            CreateProcessW(u"\\bin\\child", sleepLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_TRUE(inFile(u"before start"));
    ASSERT_EQ(setBytes(key, u"before wait", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_FALSE(inFile(u"before wait"));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(inFile(u"before wait"));
    TerminateProcess(info.hProcess, 0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    ASSERT_EQ(setBytes(key, u"flushed", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(inFile(u"flushed"));
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(inFile(u"flushed"));

    // A child in the middle of a run: exit() writes its held changes, a kill does not.
    const std::string beforeChildren = readStore();
    EXPECT_EQ(inChild([&] {
                  setBytes(key, u"killed", REG_DWORD, dwordBytes(1));
                  ::raise(SIGKILL);
                  return false;
              }),
              -1);
    EXPECT_EQ(readStore(), beforeChildren);
    EXPECT_EQ(inChild([&] {
                  if (setBytes(key, u"at exit", REG_DWORD, dwordBytes(1)) == ERROR_SUCCESS)
                      std::exit(0);
                  return false;
              }),
              0);
    EXPECT_TRUE(inFile(u"at exit"));
    EXPECT_FALSE(inFile(u"killed"));

    // A flush that cannot write reports it and drops the held changes; the file stays, and the
    // run's end says that not all of its changes reached the store, although its own write did.
    const std::string beforeFailure = readStore();
    const std::filesystem::path temp = stateFolder() / "registry.reg.tmp";
    std::filesystem::create_directories(temp / "blocked");
    ASSERT_EQ(setBytes(key, u"blocked", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_EQ(queryValue(key, u"blocked"), (Value {REG_DWORD, dwordBytes(1)}));
    EXPECT_EQ(RegFlushKey(key), ERROR_CANTWRITE);
    EXPECT_EQ(GetLastError(), ERROR_CANTWRITE);
    EXPECT_EQ(queryValue(key, u"blocked"), std::nullopt);
    EXPECT_EQ(readStore(), beforeFailure);
    std::filesystem::remove_all(temp);
    ASSERT_EQ(setBytes(key, u"after", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_EQ(run.end(), ERROR_CANTWRITE);
    EXPECT_TRUE(inFile(u"after"));
    platform::RegistryChangeRun next;
    ASSERT_EQ(setBytes(key, u"next", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_EQ(next.end(), ERROR_SUCCESS) << "a later run starts without the failure";
    EXPECT_TRUE(inFile(u"next"));
}

// A run over a store that cannot be read: each change is refused at once and nothing is held, yet
// the run's end reports the store's error (a step that made no change at all cannot tell
// otherwise). With the store mended the next run writes its changes.
TEST_F(RegistryChangeRunTest, ARunWhoseChangesTheStoreRefusedEndsWithTheStoresError)
{
    std::filesystem::create_directories(storeFile());
    {
        platform::RegistryChangeRun run;
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Refused", 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(run.end(), ERROR_BADDB);
    }
    std::filesystem::remove(storeFile());
    platform::resetRegistryForTests();
    platform::RegistryChangeRun run;
    HKEY key = createKey(HKEY_LOCAL_MACHINE, u"Mended");
    ASSERT_EQ(setBytes(key, u"value", REG_DWORD, dwordBytes(1)), ERROR_SUCCESS);
    EXPECT_EQ(run.end(), ERROR_SUCCESS);
    EXPECT_EQ(valuesInFile(u"Mended").count(u"value"), 1u);
}

}  // namespace
