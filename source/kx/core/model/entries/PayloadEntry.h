// Something the payload can carry: a feature, a redistributable, a requirement or a custom action.
// It has a name, a display text, the platforms and space it needs, and the identity of its package
// (version and SHA-1 digest), from which the name of its entry in the payload archive is formed.
// Entries are held by shared pointer and can hand out a shared pointer to themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "zellibs/zelutils/text/Timestamp.h"

// What an entry is, as PayloadEntry::getEntryKind reports it.
enum class PayloadEntryKind : std::int32_t { Feature = 0, Redistributable = 1, Requirement = 2, CustomAction = 3 };

class PayloadEntry : public std::enable_shared_from_this<PayloadEntry> {
public:
    virtual ~PayloadEntry();
    PayloadEntry(const PayloadEntry&) = delete;
    PayloadEntry& operator=(const PayloadEntry&) = delete;

    virtual PayloadEntryKind getEntryKind() const = 0;
    // Stores the name; true. Features validate it (Feature::setName).
    virtual bool setName(const CString& name);
    // The name; a feature gives its path in the feature tree.
    virtual CString getEntryPath() const;
    // The length of getEntryPath(), without joining it.
    virtual size_t getEntryPathLength() const { return name_.str().size(); }

    const CString& getName() const { return name_; }
    const CString& getPrompt() const { return prompt_; }
    void setPrompt(const CString& prompt) { prompt_ = prompt; }
    // The prompt when it is not empty, else the name.
    const CString& getDisplayName() const { return prompt_.IsEmpty() ? name_ : prompt_; }
    bool isFullInstall() const { return fullInstall_; }
    void setFullInstall(bool full) { fullInstall_ = full; }
    // Bit n for platform n; -1 for every platform.
    PlatformMask getPlatformMask() const { return platforms_; }
    void setPlatformMask(PlatformMask mask) { platforms_ = mask; }
    std::uint64_t getRequiredSpace() const { return requiredSpace_; }
    void setRequiredSpace(std::uint64_t bytes) { requiredSpace_ = bytes; }
    std::uint64_t getCompressedSize() const { return compressedSize_; }
    void setCompressedSize(std::uint64_t bytes) { compressedSize_ = bytes; }
    const CString& getUrl() const { return url_; }
    void setUrl(const CString& url) { url_ = url; }
    // 40 upper-case hexadecimal digits.
    const CString& getDigest() const { return digest_; }
    void setDigest(const CString& digest) { digest_ = digest; }
    const Timestamp& getTimestamp() const { return timestamp_; }
    void setTimestamp(const Timestamp& timestamp) { timestamp_ = timestamp; }
    const CString& getVersion() const { return version_; }
    void setVersion(const CString& version) { version_ = version; }

protected:
    explicit PayloadEntry(PlatformMask platforms = PLATFORM_MASK_ALL) : platforms_(platforms) { }
    // Every field of the other entry; the name through setName.
    void copyEntryFieldsFrom(const PayloadEntry& other);

private:
    CString name_;
    CString prompt_;
    bool fullInstall_ = true;
    PlatformMask platforms_;
    std::uint64_t requiredSpace_ = 0;
    std::uint64_t compressedSize_ = 0;
    CString url_;
    CString digest_;
    Timestamp timestamp_;
    CString version_;
};
