// Named objects seen by every process on one device root: an object exists while some live process
// holds a handle to it, and is gone once the last holder closed it or was killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/NamedObjectApi.h"

namespace {

bool exists(const char16_t* name)
{
    HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (handle == nullptr)
        return false;
    CloseHandle(handle);
    return true;
}

TEST(NamedObjects, ExistWhileAHandleIsOpen)
{
    TempDeviceRoot device;
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"FieldApp.Running"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    HANDLE first = CreateMutexW(nullptr, FALSE, u"FieldApp.Running");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, FALSE, u"FieldApp.Running");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(exists(u"FieldApp.Running"));
    EXPECT_FALSE(exists(u"fieldapp.running")) << "names are compared exactly";
    EXPECT_FALSE(exists(u"Other\\Name"));

    CloseHandle(first);
    EXPECT_TRUE(exists(u"FieldApp.Running")) << "the second handle still holds it";
    CloseHandle(second);
    EXPECT_FALSE(exists(u"FieldApp.Running"));
}

TEST(NamedObjects, RefuseMissingNames)
{
    TempDeviceRoot device;
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u""}) {
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(NamedObjects, AreSharedWithOtherProcessesAndGoWithAKilledHolder)
{
    TempDeviceRoot device;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds a name with a path separator and non-ASCII text until it is killed.
        const bool made = CreateMutexW(nullptr, FALSE, u"Ger\u00e4t\\Busy") != nullptr;
        const char byte = made ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(byte, '1');
    EXPECT_TRUE(exists(u"Ger\u00e4t\\Busy"));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(exists(u"Ger\u00e4t\\Busy"));
}

}  // namespace
