// Programs and libraries built with the tests (tests/<folder>/helpers.cmake) lie beside the test
// programs. A test that needs one asserts that it is there: a missing helper is a broken build,
// never a reason to skip.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

// The folder of the helpers: KX_TEST_HELPERS when set (CTest sets it), else the folder of the
// running test program.
// The bytes of a text, as a reader of files takes them.
inline std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline std::filesystem::path testHelpersFolder()
{
    if (const char* folder = std::getenv("KX_TEST_HELPERS"); folder && *folder)
        return folder;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

// The path of the helper of that file name; a failure that names it when it was not built.
// Use: ASSERT_TRUE(findTestHelper("kxtestmodule.so", path));
inline ::testing::AssertionResult findTestHelper(const std::string& name, std::filesystem::path& path)
{
    path = testHelpersFolder() / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the test helper " << path << " was not built with the tests";
}
