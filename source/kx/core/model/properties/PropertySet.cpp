/*
 * Keeps property texts in a map and looks up what a set lacks in its parent, then further up to
 * the defaults. Reading has two stages: the raw text is found along the chain, then its tokens are
 * expanded with the set that was asked, and the typed getters interpret the result. Writing brings
 * the argument into text form and passes it to one method, which checks it and stores it among the
 * set's own entries, so a write to a child leaves its parent unchanged.
 */
#include "source/kx/core/model/properties/PropertySet.h"

#include <string>

#include <boost/uuid/string_generator.hpp>

#include "source/kx/core/model/OsVersionNames.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

// The non-empty pieces of `text` between the separator.
std::vector<CString> splitPieces(const CString& text, WCHAR separator)
{
    std::vector<CString> pieces;
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find(separator, start);
        if (end < 0)
            end = text.GetLength();
        // Splitting ";a;;b" at ";" gives a and b: an empty piece moves the start on without being
        // stored.
        if (end > start)
            pieces.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return pieces;
}

CString firstNonEmpty(std::initializer_list<CString> texts)
{
    for (const CString& text : texts) {
        if (!text.IsEmpty())
            return text;
    }
    return CString();
}

}  // namespace

PropertySet::PropertySet(const PropertySet* parent) : parent_(parent ? parent : &defaults()) { }

// Leaves the parent null without calling defaults(), which is still building its static set at
// this point; the public constructor would enter it again.
PropertySet::PropertySet(DefaultsTag) : parent_(nullptr)
{
    constructDefaults();
}

PropertySet& PropertySet::operator=(const PropertySet& other)
{
    if (this == &other)
        return *this;
    entries_ = other.entries_;
    // Taking a parent whose chain leads back here would make every lookup go round for ever.
    for (const PropertySet* up = other.parent_; up; up = up->parent_) {
        // With P as the parent of C, the assignment P = C meets P at the first step; P then has
        // C's entries and the defaults as its parent.
        if (up == this) {
            DBGCHK("property set copied under itself: the defaults become its parent");
            parent_ = &defaults();
            return *this;
        }
    }
    parent_ = other.parent_;
    return *this;
}

const PropertySet& PropertySet::defaults()
{
    // Built on the first call, and only once even when several threads arrive together, as the
    // language guarantees for local statics.
    static const PropertySet set {DefaultsTag {}};
    return set;
}

void PropertySet::constructDefaults()
{
    entries_[ProjectProperty::BkGndThemeOverride] = u"No";
    entries_[ProjectProperty::AllowWipe] = u"Yes";
    entries_[ProjectProperty::AllowRestoreFromBackup] = u"No";
    entries_[ProjectProperty::InstallFolderBaseWindows] = u"<USERDEP_PROGRAM_FILES>";
    entries_[ProjectProperty::Allow32bitsOn64Os] = u"Yes";
    entries_[ProjectProperty::RequireAdminRights] = u"No";
    entries_[ProjectProperty::TreatMx71AsVr500k] = u"No";
    entries_[ProjectProperty::OldMsiInstallerType] = u"InstallShield";
    entries_[ProjectProperty::ProgramsAndFeaturesName] = u"<PROGRAMNAME>";
    // "Prompt" is neither of the two texts getAskForWhichUsers looks for, and so it gives Ask.
    entries_[ProjectProperty::AskForWhichUsers] = u"Prompt";
}

CString PropertySet::getRaw(ProjectProperty id) const
{
    for (const PropertySet* set = this; set; set = set->parent_) {
        const auto found = set->entries_.find(id);
        // An own entry counts even when its text is empty, and then hides the parent's text.
        if (found != set->entries_.end())
            return found->second;
    }
    return CString();
}

CString PropertySet::get(ProjectProperty id) const
{
    CString expanded;
    // Tokens are expanded with this set, not with the one that held the text: the default
    // "<PROGRAMNAME>" of ProgramsAndFeaturesName becomes the program name of the set that was
    // asked.
    expandPropertyTokens(getRaw(id), *this, expanded);
    return expanded;
}

bool PropertySet::setValue(ProjectProperty id, const CString& text)
{
    if (id == ProjectProperty::ProgramVersion || id == ProjectProperty::RevisionNumber) {
        VersionNumber version;
        if (!parseVersion(version, text) || version.getPartCount() > 3)
            return false;
    } else if (id == ProjectProperty::RevisionDate) {
        SYSTEMTIME date;
        if (!parseDate(text, date))
            return false;
    }
    entries_[id] = text;
    return true;
}

bool PropertySet::isWipeAllowed() const
{
    return get(ProjectProperty::AllowWipe) != u"No";
}

std::int32_t PropertySet::getBackgroundTheme() const
{
    return themeIdFromName(get(ProjectProperty::BkGndTheme));
}

VersionNumber PropertySet::getProgramVersion() const
{
    return VersionNumber(get(ProjectProperty::ProgramVersion));
}

VersionNumber PropertySet::getRevisionNumber() const
{
    return VersionNumber(get(ProjectProperty::RevisionNumber));
}

PlatformMask PropertySet::getAvailablePlatformsMask() const
{
    int mask = 0;
    parseInt(get(ProjectProperty::AvailablePlatforms).GetString(), mask);
    return mask;
}

std::int32_t PropertySet::getMinOsVersion() const
{
    return osVersionFromName(get(ProjectProperty::MinOSVersion));
}

WhichUsersChoice PropertySet::getAskForWhichUsers() const
{
    const CString text = get(ProjectProperty::AskForWhichUsers);
    if (text == u"For Everyone")
        return WhichUsersChoice::Everyone;
    if (text == u"For Current")
        return WhichUsersChoice::CurrentUser;
    return WhichUsersChoice::Ask;
}

CString PropertySet::getMobileCabProvider() const
{
    // All three texts are fetched and expanded before the choice, so one that is empty only after
    // expansion is passed over too.
    return firstNonEmpty({get(ProjectProperty::OldMobileCabProvider), get(ProjectProperty::CabProvider),
                          get(ProjectProperty::Author)});
}

CString PropertySet::getMobileCabProgramName() const
{
    return firstNonEmpty({get(ProjectProperty::OldMobileCabProgramName), get(ProjectProperty::CabProgramName),
                          get(ProjectProperty::ProgramName)});
}

std::vector<CString> PropertySet::getWipeExceptions() const
{
    std::vector<CString> pieces = splitPieces(get(ProjectProperty::WipeExceptions), u';');
    // "*.db;log*" gives ".db" and "log". A piece that is only "*" comes out as an empty text,
    // because empty pieces are dropped before the stars are removed.
    for (CString& piece : pieces)
        piece.Remove(u'*');
    return pieces;
}

std::vector<CString> PropertySet::getWipeExtraFolders() const
{
    return splitPieces(get(ProjectProperty::WipeExtraFolders), u';');
}

bool PropertySet::setProgramUuid(const CString& text)
{
    // The parser reads narrow text; a unit outside ASCII can be no hexadecimal digit anyway.
    std::string narrow;
    for (WCHAR ch : text.str())
        narrow += ch < 0x80 ? static_cast<char>(ch) : '?';
    try {
        // Only the check matters: the parser throws on a malformed text, and its result is
        // dropped. The text is stored as given, with its braces, dashes and case.
        boost::uuids::string_generator()(narrow);
    } catch (const std::exception&) {
        return false;
    }
    return setValue(ProjectProperty::ProgramUuid, text);
}

bool PropertySet::setBackgroundTheme(std::int32_t themeId)
{
    return setValue(ProjectProperty::BkGndTheme, themeName(themeId));
}

bool PropertySet::setRevisionNumber(const VersionNumber& version)
{
    // setValue parses the text again, so its limit of three parts holds here too.
    return setValue(ProjectProperty::RevisionNumber, versionToString(version));
}

bool PropertySet::setAvailablePlatforms(PlatformMask mask)
{
    return setValue(ProjectProperty::AvailablePlatforms, intToString(mask));
}
