// A fresh device root with its own registry store for one test, and small helpers over the
// registry API.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "common/TempDeviceRoot.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/registry/Registry.h"

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_.emplace("kx-registry");
        platform::resetRegistryForTests();
    }
    void TearDown() override
    {
        platform::resetRegistryForTests();
        device_.reset();
    }

    std::filesystem::path stateFolder() const { return device_->root() / ".device"; }
    std::filesystem::path storeFile() const { return stateFolder() / "registry.reg"; }

    std::string readStore() const
    {
        std::ifstream in(storeFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeStore(const std::string& text) const
    {
        std::filesystem::create_directories(stateFolder());
        std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << text;
    }

public:
    // Creates (or opens) a key; fails the test when that does not work.
    static HKEY createKey(HKEY parent, const char16_t* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
        return key;
    }
    static LONG setBytes(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
    {
        return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }
    struct Value {
        DWORD type = 0;
        std::vector<BYTE> data;
        bool operator==(const Value&) const = default;
    };
    // A value read with the size protocol; nothing when the query fails.
    static std::optional<Value> queryValue(HKEY key, const char16_t* name)
    {
        Value v;
        DWORD size = 0;
        if (RegQueryValueExW(key, name, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        v.data.resize(size);
        if (RegQueryValueExW(key, name, nullptr, &v.type, v.data.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        v.data.resize(size);
        return v;
    }

    // Runs `body` in a forked child and gives its exit status (-1 when it did not exit normally).
    // The child exits with 0 when `body` returns true.
    static int inChild(const std::function<bool()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body() ? 0 : 1);
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::vector<BYTE> utf16Bytes(std::u16string_view text, bool withZero = true)
    {
        std::vector<BYTE> out;
        for (char16_t u : text) {
            out.push_back(static_cast<BYTE>(u & 0xFF));
            out.push_back(static_cast<BYTE>(u >> 8));
        }
        if (withZero)
            out.insert(out.end(), {0, 0});
        return out;
    }

protected:
    std::optional<TempDeviceRoot> device_;
};
