/*
 * Loads modules by device path or bare name from a temporary device root and looks up functions in
 * them. A real shared object from the test helpers shows exports, reference counting and search
 * order; plain files show what loads without exports and what is refused. Coredll is different:
 * its exports come from addresses registered in the program, filtered by a list in the device
 * profile. Each test builds its own device root first, because the lookups depend on the files and
 * profile in it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/TempDeviceRoot.h"
#include "common/TestHelpers.h"
#include "platform/os/process/ModuleApi.h"
#include "platform/os/system/SystemApi.h"

namespace fs = std::filesystem;

namespace {

using AddFunction = int (*)(int, int);

}  // namespace

TEST(LoadLibrary, LoadsSharedObjectsWithTheirExports)
{
    TempDeviceRoot device;
    fs::path library;
    ASSERT_TRUE(findTestHelper("kxtestmodule.so", library));
    device.mkdir("Windows");
    // The shared object gets a .dll name, and the load below spells it in another case: neither
    // the extension nor the case may matter.
    fs::copy_file(library, device.root() / "Windows" / "KxTest.dll");

    HMODULE module = LoadLibraryW(u"\\windows\\kxtest.DLL");
    ASSERT_NE(module, nullptr);
    auto add = reinterpret_cast<AddFunction>(GetProcAddress(module, "kxTestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(reinterpret_cast<AddFunction>(GetProcAddressW(module, u"kxTestAdd")), add);
    // Cleared so that the error checked next must come from the failed lookup and not from an
    // earlier call.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "kxTestMissing"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // A small integer in place of the name pointer is how Windows callers ask for an ordinal; it
    // must be refused without being read as a string.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr);  // no ordinals
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    WCHAR path[MAX_PATH] = {};
    // The count leaves out the closing zero: 9 units for "\Windows\" and 10 for "KxTest.dll" make
    // 19. The path has the case of the file on disk, not that of the request.
    EXPECT_EQ(GetModuleFileNameW(module, path, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(path), u"\\Windows\\KxTest.dll");

    // The same file again is the same module, counted.
    EXPECT_EQ(LoadLibraryW(u"KXTEST.DLL"), module);  // a bare name is also looked for in \Windows
    // Two loads need two frees. After this one the count is 1 and exports still resolve; after the
    // next the handle is invalid.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_NE(GetProcAddress(module, "kxTestAdd"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(module, "kxTestAdd"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(LoadLibrary, SearchesTheProgramsFolderBeforeWindows)
{
    TempDeviceRoot device;
    fs::path library;
    ASSERT_TRUE(findTestHelper("kxtestmodule.so", library));
    ASSERT_EQ(library.parent_path(), fs::read_symlink("/proc/self/exe").parent_path()) << "built beside the program";
    // A decoy of the same name. Had it been picked, the lookup of kxTestAdd below would find
    // nothing.
    device.write("Windows/kxtestmodule.so", "not a shared object");
    HMODULE module = LoadLibraryW(u"kxtestmodule.so");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "kxTestAdd"), nullptr);  // the program folder's copy won
    FreeLibrary(module);
}

TEST(LoadLibrary, OtherFilesLoadWithoutExportsAndMissingOnesFail)
{
    TempDeviceRoot device;
    device.write("Windows/RVAPI.dll", "MZ not for this system");
    // The literal is split because E is a hex digit and would be read as part of the \x7f escape.
    // With the ELF mark in front, the file is taken for a shared object and fails as a damaged
    // one, unlike the plain file above.
    device.write("Windows/broken.dll", std::string("\x7f"
                                                   "ELF",
                                                   4) +
                                               "garbage");
    HMODULE plain = LoadLibraryW(u"\\Windows\\RVAPI.dll");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GetProcAddress(plain, "RVGetI2CRegister"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(plain));

    struct Case {
        const char16_t* name;
        DWORD error;
    } cases[] = {
            {u"\\Windows\\missing.dll", ERROR_MOD_NOT_FOUND},
            {u"missing.dll", ERROR_MOD_NOT_FOUND},
            {u"\\Windows", ERROR_MOD_NOT_FOUND},
            {u"\\Windows\\broken.dll", ERROR_BAD_EXE_FORMAT},
            {u"\\..\\x.dll", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(LoadLibrary, CoredllExportsWhatTheProfileLists)
{
    TempDeviceRoot device;
    HMODULE coredll = LoadLibraryW(u"coredll.dll");
    ASSERT_NE(coredll, nullptr);
    EXPECT_EQ(LoadLibraryW(u"\\Windows\\COREDLL.DLL"), coredll);
    using TickFunction = ULONGLONG (*)();
    auto tick = reinterpret_cast<TickFunction>(GetProcAddressW(coredll, u"GetTickCount64"));
    ASSERT_NE(tick, nullptr);
    EXPECT_LE(tick() - GetTickCount64(), 1000u);
    EXPECT_EQ(GetProcAddress(coredll, "CaptureDumpFileOnDevice"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // The profile is changed while the module is loaded, and the next lookup already follows the
    // new list.
    device.profile("[Modules]\nCoredllExports=\n");
    EXPECT_EQ(GetProcAddress(coredll, "GetTickCount64"), nullptr);

    // Registering only supplies an address. A name resolves once it is also in the profile's list,
    // as the two lookups around the next profile change show.
    platform::registerCoredllExport("CaptureDumpFileOnDevice", reinterpret_cast<FARPROC>(&GetTickCount));
    EXPECT_EQ(GetProcAddress(coredll, "CaptureDumpFileOnDevice"), nullptr);  // not listed
    device.profile("[Modules]\nCoredllExports = GetTickCount64, CaptureDumpFileOnDevice\n");
    EXPECT_EQ(GetProcAddress(coredll, "CaptureDumpFileOnDevice"), reinterpret_cast<FARPROC>(&GetTickCount));
    EXPECT_NE(GetProcAddress(coredll, "GetTickCount64"), nullptr);
    EXPECT_TRUE(FreeLibrary(coredll));
    EXPECT_NE(GetProcAddress(coredll, "GetTickCount64"), nullptr);  // never unloaded
}
