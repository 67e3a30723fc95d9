/*
 * Matches a device path against the profile's DiskSpace keys and keeps a running count of the
 * bytes reserved under the key that wins. Both the query and the reservation start from the same
 * key search, which yields the profile's untouched figures, and then apply the count held in one
 * process-wide map under its lock. The count only grows, and it starts from zero in each process.
 */
#include "platform/os/internal/DiskQuota.h"

#include <map>
#include <mutex>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/OsText.h"

namespace platform {

namespace {

// The covering key of a device path with its figures as the profile gives them.
bool profileSpaceOfFolder(const std::u16string& devicePath, ULONGLONG& freeBytes, ULONGLONG& totalBytes,
                          std::u16string& coveringKey)
{
    const std::u16string folded = foldCase(devicePath);
    size_t bestLength = 0;
    bool found = false;
    for (const std::string& key : profileKeys("DiskSpace")) {
        std::u16string wideKey;
        if (!utf8ToUtf16(key, wideKey))
            continue;
        for (char16_t& unit : wideKey)
            if (unit == u'/')
                unit = u'\\';
        // Keys are brought to one form before comparing: "Card/" becomes "\Card". The size test
        // keeps a lone "\" whole, and an empty key ends up as "\" too.
        while (wideKey.size() > 1 && wideKey.back() == u'\\')
            wideKey.pop_back();
        if (wideKey.empty() || wideKey[0] != u'\\')
            wideKey.insert(wideKey.begin(), u'\\');
        const std::u16string foldedKey = foldCase(wideKey);
        // The root key covers every path. Any other key must match whole components: "\card"
        // covers "\card" and "\card\a", but not "\cards", where the next unit is no backslash.
        const bool covers = foldedKey == u"\\" || folded == foldedKey ||
                            (folded.size() > foldedKey.size() && folded.compare(0, foldedKey.size(), foldedKey) == 0 &&
                             folded[foldedKey.size()] == u'\\');
        // The longest covering key wins; of two that fold to the same text, the first one read
        // stays.
        if (!covers || (found && foldedKey.size() <= bestLength))
            continue;
        ULONGLONG freeValue = 0;
        ULONGLONG totalValue = 0;
        // A key without readable figures is passed over before bestLength changes, so a shorter
        // key can still cover the path.
        if (!profileDiskSpace(key, freeValue, totalValue))
            continue;
        freeBytes = freeValue;
        totalBytes = totalValue;
        bestLength = foldedKey.size();
        coveringKey = foldedKey;
        found = true;
    }
    return found;
}

// Bytes written under each key's folder, by device root and key.
struct QuotaUse {
    std::mutex lock;
    std::map<std::pair<std::string, std::u16string>, ULONGLONG> used;
};

QuotaUse& quotaUse()
{
    static QuotaUse* use = new QuotaUse();  // kept to the end of the process
    return *use;
}

// The device root is part of the key, so counts made under one root do not reduce the space of
// another.
std::pair<std::string, std::u16string> quotaKey(const std::u16string& coveringKey)
{
    return {deviceRoot().string(), coveringKey};
}

}  // namespace

bool diskSpaceOfFolder(const std::u16string& devicePath, ULONGLONG& freeBytes, ULONGLONG& totalBytes)
{
    std::u16string key;
    if (!profileSpaceOfFolder(devicePath, freeBytes, totalBytes, key))
        return false;
    QuotaUse& use = quotaUse();
    std::lock_guard<std::mutex> guard(use.lock);
    const auto found = use.used.find(quotaKey(key));
    const ULONGLONG used = found == use.used.end() ? 0 : found->second;
    // Comparing first keeps the unsigned subtraction from wrapping: 100 free with 30 used leaves
    // 70, with 120 used leaves 0.
    freeBytes = used >= freeBytes ? 0 : freeBytes - used;
    return true;
}

bool diskSpaceKeysDefined()
{
    return !profileKeys("DiskSpace").empty();
}

bool reserveDiskSpace(const std::filesystem::path& host, ULONGLONG growth, bool* covered)
{
    if (covered)
        *covered = false;
    std::u16string devicePath;
    if (growth == 0 || !hostToDevicePath(host, devicePath))
        return true;
    ULONGLONG freeBytes = 0;
    ULONGLONG totalBytes = 0;
    std::u16string key;
    if (!profileSpaceOfFolder(devicePath, freeBytes, totalBytes, key))
        return true;
    if (covered)
        *covered = true;
    QuotaUse& use = quotaUse();
    // The lock is held over both the test and the addition, so two writers cannot both take the
    // last bytes.
    std::lock_guard<std::mutex> guard(use.lock);
    ULONGLONG& used = use.used[quotaKey(key)];
    // Subtracting instead of adding growth to used avoids overflow. With 100 free and 70 used, a
    // growth of 30 passes and 31 fails.
    if (used > freeBytes || growth > freeBytes - used)
        return false;
    used += growth;
    return true;
}

}  // namespace platform
