// The field software's user settings in "TARVEN_Field.ini" of the field folder, named by numeric
// identifiers and read and written as typed values. The whole file is written back at exit.
// Used on the user-interface thread only: no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/base/CString.h"
#include "zellibs/zelutils/ini/IniSectionMap.h"
#include "zellibs/zelutils/text/TextEncoding.h"

// Follows changes made through the set operations.
class SettingsListener {
public:
    virtual ~SettingsListener() = default;
    // `value`: the value for 32-bit settings, the low 32 bits of 64-bit ones, a double truncated
    // (clamped to 32 bits, NaN as 0), 0 for texts.
    virtual void onSettingChanged(int id, std::int32_t value, bool flush) = 0;
};

// The typed operations. Every one fails (DBGCHK, false, nothing changed) for an identifier
// outside 1 to 2074 or one without a place in the file.
class TypedSettings {
public:
    virtual ~TypedSettings() = default;
    // Set: writes the value's text, saves at once with `flush`, then tells the listeners.
    virtual bool setUInt(int id, std::uint32_t value, bool flush) = 0;
    // Get: the default where the key is missing or does not parse.
    virtual bool getUInt(int id, std::uint32_t& value, std::uint32_t defaultValue) = 0;
    // Try-get: true only with a stored value that parses and differs from the type's no-value
    // marker (0 for unsigned values); the out value is left alone otherwise.
    virtual bool tryGetUInt(int id, std::uint32_t& value) = 0;
    virtual bool setInt(int id, int value, bool flush) = 0;
    virtual bool getInt(int id, int& value, int defaultValue) = 0;
    virtual bool tryGetInt(int id, int& value) = 0;
    virtual bool setInt64(int id, std::int64_t value, bool flush) = 0;
    virtual bool getInt64(int id, std::int64_t& value, std::int64_t defaultValue) = 0;
    virtual bool tryGetInt64(int id, std::int64_t& value) = 0;
    virtual bool setDouble(int id, double value, bool flush) = 0;
    virtual bool getDouble(int id, double& value, double defaultValue) = 0;
    virtual bool tryGetDouble(int id, double& value) = 0;
    // Refuses (DBGCHK, false) a text with a line break or NUL, which the file cannot hold.
    virtual bool setString(int id, const CString& value, bool flush) = 0;
    virtual bool getString(int id, CString& value, const CString& defaultValue) = 0;
    virtual bool tryGetString(int id, CString& value) = 0;
    // Removes the key (and its section once empty); listeners are not told.
    virtual bool remove(int id, bool flush) = 0;
    // Reads the file (a non-empty path becomes the store's path); true when it was read.
    virtual bool load(const CString& path) = 0;
    // Writes the whole file in UTF-16 LE; the old file stays as it was until the new one is whole.
    virtual void save() = 0;
};

class SettingsListenerRegistry {
public:
    virtual ~SettingsListenerRegistry() = default;
    // Keeps a weak reference: a listener whose object is gone is skipped.
    virtual void addListener(const std::shared_ptr<SettingsListener>& listener) = 0;
    virtual void removeListener(const std::shared_ptr<SettingsListener>& listener) = 0;
};

class SettingsStore : public TypedSettings, public SettingsListenerRegistry {
public:
    // Reads the file at `path` when it can. A file that exists but does not read is never
    // written over while the store lives.
    explicit SettingsStore(const CString& path);
    // Saves the content.
    ~SettingsStore() override;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool setUInt(int id, std::uint32_t value, bool flush) override;
    bool getUInt(int id, std::uint32_t& value, std::uint32_t defaultValue) override;
    bool tryGetUInt(int id, std::uint32_t& value) override;
    bool setInt(int id, int value, bool flush) override;
    bool getInt(int id, int& value, int defaultValue) override;
    bool tryGetInt(int id, int& value) override;
    bool setInt64(int id, std::int64_t value, bool flush) override;
    bool getInt64(int id, std::int64_t& value, std::int64_t defaultValue) override;
    bool tryGetInt64(int id, std::int64_t& value) override;
    bool setDouble(int id, double value, bool flush) override;
    bool getDouble(int id, double& value, double defaultValue) override;
    bool tryGetDouble(int id, double& value) override;
    bool setString(int id, const CString& value, bool flush) override;
    bool getString(int id, CString& value, const CString& defaultValue) override;
    bool tryGetString(int id, CString& value) override;
    bool remove(int id, bool flush) override;
    bool load(const CString& path) override;
    void save() override;

    void addListener(const std::shared_ptr<SettingsListener>& listener) override;
    void removeListener(const std::shared_ptr<SettingsListener>& listener) override;

    const CString& path() const { return path_; }
    const IniSectionMap& content() const { return content_; }

private:
    struct Place {
        const WCHAR* section;
        const WCHAR* key;
    };
    static const Place* placeOf(int id);
    bool readFile();
    bool setText(int id, const CString& text, std::int32_t value, bool flush);

    CString path_;
    IniSectionMap content_;
    TextFileFormat encoding_ = TEXT_FILE_UTF16LE;
    // False once a file at the path existed but did not read: writing would lose what it held.
    bool writable_ = true;
    std::set<std::weak_ptr<SettingsListener>, std::owner_less<std::weak_ptr<SettingsListener>>> listeners_;
};

// The process's store, made on the first call (its file is field folder + "/TARVEN_Field.ini")
// and saved at exit.
SettingsStore& GetSettingsStore();
