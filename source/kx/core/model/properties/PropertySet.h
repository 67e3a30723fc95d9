// The project's settings: texts keyed by ProjectProperty, falling back to a parent set for ids the
// set does not hold itself. Every chain ends in the process-wide set of defaults. The typed getters
// read through get(), so the program tokens ("<PROGRAMNAME>", "<PROGRAMVERSION>", ...) in a text
// are expanded with this set; folder tokens stay for the caller to expand against a device.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/properties/ProjectProperty.h"

// How the installer asks for whom to install (AskForWhichUsers).
enum class WhichUsersChoice : std::int32_t { Everyone = 0, CurrentUser = 1, Ask = 2 };

class PropertySet {
public:
    // The parent is not owned and must outlive the set; null makes the defaults the parent.
    explicit PropertySet(const PropertySet* parent = nullptr);
    // Copies take the parent and the own entries.
    PropertySet(const PropertySet&) = default;
    PropertySet& operator=(const PropertySet& other);

    // The process-wide defaults: no parent, ten entries, never changed.
    static const PropertySet& defaults();

    const PropertySet* getParent() const { return parent_; }
    void clear() { entries_.clear(); }
    bool has(ProjectProperty id) const { return entries_.count(id) != 0; }
    bool hasEntries() const { return !entries_.empty(); }
    // The own entries in id order (the parent's are not among them).
    const std::map<ProjectProperty, CString>& entries() const { return entries_; }

    // The own text, else the parent's raw text, else empty.
    CString getRaw(ProjectProperty id) const;
    // The raw text with its program tokens expanded and doubled separators collapsed. A token that
    // cannot be expanded here stays in the text, with everything after it.
    CString get(ProjectProperty id) const;
    // ProgramVersion and RevisionNumber take a version of at most three parts, RevisionDate a date
    // parseDate accepts, every other id any text. False, nothing stored, when the text is refused.
    bool setValue(ProjectProperty id, const CString& text);

    CString getProgramName() const { return get(ProjectProperty::ProgramName); }
    CString getProgramShortName() const { return get(ProjectProperty::ProgramShortName); }
    CString getProgramUuid() const { return get(ProjectProperty::ProgramUuid); }
    CString getCopyright() const { return get(ProjectProperty::Copyright); }
    CString getCabProvider() const { return get(ProjectProperty::CabProvider); }
    CString getCabProgramName() const { return get(ProjectProperty::CabProgramName); }
    CString getProgramVersionText() const { return get(ProjectProperty::ProgramVersion); }
    CString getLiveUpdateUrl() const { return get(ProjectProperty::LiveUpdateUrl); }
    CString getInstallFolderBaseWindows() const { return get(ProjectProperty::InstallFolderBaseWindows); }
    CString getInstallFolderWindows() const { return get(ProjectProperty::InstallFolderWindows); }
    CString getInstallFolderMobile() const { return get(ProjectProperty::InstallFolderMobile); }
    CString getRevisionDate() const { return get(ProjectProperty::RevisionDate); }
    CString getLaunchApp() const { return get(ProjectProperty::LaunchApp); }

    // True only for the exact text "Yes" (case matters).
    bool isBackgroundThemeOverride() const { return isYes(ProjectProperty::BkGndThemeOverride); }
    bool isRestoreFromBackupAllowed() const { return isYes(ProjectProperty::AllowRestoreFromBackup); }
    bool isMergeProject() const { return isYes(ProjectProperty::MergeProject); }
    bool isDailyBuild() const { return isYes(ProjectProperty::DailyBuild); }
    bool isAllow32BitsOn64Os() const { return isYes(ProjectProperty::Allow32bitsOn64Os); }
    bool isAdminRightsRequired() const { return isYes(ProjectProperty::RequireAdminRights); }
    bool isTreatMx71AsVr500k() const { return isYes(ProjectProperty::TreatMx71AsVr500k); }
    // False only for the exact text "No".
    bool isWipeAllowed() const;

    std::int32_t getBackgroundTheme() const;
    // Empty when the text is no version.
    VersionNumber getProgramVersion() const;
    VersionNumber getRevisionNumber() const;
    // 0 when the text is no number.
    PlatformMask getAvailablePlatformsMask() const;
    // OS version kind (OsVersionNames.h).
    std::int32_t getMinOsVersion() const;
    // "For Everyone", "For Current", anything else asks.
    WhichUsersChoice getAskForWhichUsers() const;
    // The first non-empty of OldMobileCabProvider, CabProvider and Author.
    CString getMobileCabProvider() const;
    // The first non-empty of OldMobileCabProgramName, CabProgramName and ProgramName.
    CString getMobileCabProgramName() const;
    // The non-empty pieces between ";", each without its "*".
    std::vector<CString> getWipeExceptions() const;
    // The non-empty pieces between ";".
    std::vector<CString> getWipeExtraFolders() const;

    bool setProgramName(const CString& text) { return setValue(ProjectProperty::ProgramName, text); }
    bool setAuthor(const CString& text) { return setValue(ProjectProperty::Author, text); }
    bool setLiveUpdateUrl(const CString& text) { return setValue(ProjectProperty::LiveUpdateUrl, text); }
    // False for a text that is no version or has more than three parts.
    bool setProgramVersion(const CString& text) { return setValue(ProjectProperty::ProgramVersion, text); }
    // False unless the text is a UUID: 32 hexadecimal digits, optionally in braces, optionally
    // with dashes in the 8-4-4-4-12 grouping.
    bool setProgramUuid(const CString& text);
    bool setBackgroundTheme(std::int32_t themeId);
    bool setRevisionNumber(const VersionNumber& version);
    bool setAvailablePlatforms(PlatformMask mask);

private:
    struct DefaultsTag { };
    explicit PropertySet(DefaultsTag);
    void constructDefaults();
    bool isYes(ProjectProperty id) const { return get(id) == u"Yes"; }

    const PropertySet* parent_;
    std::map<ProjectProperty, CString> entries_;
};
