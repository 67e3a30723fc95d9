/*
 * Turns a backup settings document into groups of rules and supplies two helpers for the texts in
 * them. readBackupSettings loads the bytes and hands them to parseBackupSettings, where an
 * XmlReader drives a SettingsHandler that appends straight to the caller's vector. Apart from the
 * yes/no flags, attribute values are stored as written; splitBackupPatterns and backupFolderText
 * convert pattern lists and folder texts afterwards.
 */
#include "source/kx/instlogic/backup/BackupSettings.h"

#include "source/kx/core/hal/HalFileHelpers.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// Any other text counts as no, including "true", "1" and a "Yes" with a blank beside it.
bool isYes(const CString& value)
{
    return value.CompareNoCase(u"Yes") == 0;
}

class SettingsHandler : public XmlHandler {
public:
    explicit SettingsHandler(std::vector<BackupGroup>& groups) : groups_(groups) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString&) override
    {
        if (xmlNameEquals(name, "Option"))
            return startGroup(attributes);
        if (xmlNameEquals(name, "ItemDesc"))
            return addRule(attributes);
        return true;
    }
    bool endElement(std::string_view) override { return true; }

private:
    bool startGroup(std::span<const XmlAttribute> attributes)
    {
        BackupGroup group;
        for (const XmlAttribute& attribute : attributes) {
            if (xmlNameEquals(attribute.name, "name"))
                group.name = attribute.value;
        }
        if (group.name.IsEmpty()) {
            LogPrintf(u"Backup settings: a group without a name");
            return false;
        }
        groups_.push_back(std::move(group));
        started_ = true;
        return true;
    }

    bool addRule(std::span<const XmlAttribute> attributes)
    {
        // Also guards the back() call below, which is undefined on an empty vector.
        if (!started_) {
            LogPrintf(u"Backup settings: a rule before any group");
            return false;
        }
        BackupRule rule;
        // Unknown attributes are passed over, and a missing one leaves the field as BackupRule
        // sets it up.
        for (const XmlAttribute& a : attributes) {
            if (xmlNameEquals(a.name, "origin"))
                rule.origin = a.value;
            else if (xmlNameEquals(a.name, "folder-mobile"))
                rule.folderMobile = a.value;
            else if (xmlNameEquals(a.name, "folder-windows"))
                rule.folderWindows = a.value;
            else if (xmlNameEquals(a.name, "include-subfolders"))
                rule.includeSubfolders = isYes(a.value);
            else if (xmlNameEquals(a.name, "include-filter"))
                rule.includeFilter = a.value;
            else if (xmlNameEquals(a.name, "exclude-filter"))
                rule.excludeFilter = a.value;
            else if (xmlNameEquals(a.name, "include-folder-same-name"))
                rule.includeFolderSameName = isYes(a.value);
            else if (xmlNameEquals(a.name, "action-if-present"))
                rule.actionIfPresent = a.value;
        }
        groups_.back().rules.push_back(std::move(rule));
        return true;
    }

    std::vector<BackupGroup>& groups_;
    bool started_ = false;  // groups given by the caller do not take this file's rules
};

bool isBlank(WCHAR c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

}  // namespace

bool parseBackupSettings(const std::vector<std::uint8_t>& bytes, std::vector<BackupGroup>& groups)
{
    XmlReader reader;
    // A new handler for each call, so started_ is false again. Groups appended before an error
    // stay in the vector; a caller that gets false should not use them.
    SettingsHandler handler(groups);
    if (!reader.setBuffer(bytes.data(), bytes.size()) || !reader.parse(handler)) {
        LogPrintf(u"Backup settings: not a valid settings document");
        return false;
    }
    return true;
}

bool readBackupSettings(const std::shared_ptr<HalInterface>& hal, const CString& path, std::vector<BackupGroup>& groups)
{
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(hal, bytes, path)) {
        LogPrintf(u"Backup settings: %s cannot be read", path.GetString());
        return false;
    }
    return parseBackupSettings(bytes, groups);
}

std::vector<CString> splitBackupPatterns(const CString& list)
{
    std::vector<CString> patterns;
    const std::u16string& text = list.str();
    size_t start = 0;
    while (start <= text.size()) {
        // Example: "a, *.* ;" has 8 characters. The passes give "a", then "*.*" without its
        // blanks, stored as "*", then an empty item from position 8, which is dropped.
        size_t end = text.find_first_of(u",;", start);
        // Using the size instead of npos also ends the loop: start becomes size + 1, while npos +
        // 1 would wrap to 0 and begin again.
        if (end == std::u16string::npos)
            end = text.size();
        size_t first = start;
        size_t last = end;
        while (first < last && isBlank(text[first]))
            ++first;
        while (last > first && isBlank(text[last - 1]))
            --last;
        if (last > first) {
            const std::u16string pattern = text.substr(first, last - first);
            patterns.emplace_back(pattern == u"*.*" ? u"*" : pattern);
        }
        start = end + 1;
    }
    return patterns;
}

// Both the backup and the restore pass folder texts through here before solveHalFolder, so a rule
// is read alike in both directions. Example: "[Folder]\maps" becomes "<Folder>/maps".
CString backupFolderText(const CString& folder)
{
    CString text = folder;
    text.Replace(u'[', u'<');
    text.Replace(u']', u'>');
    text.Replace(u'\\', u'/');
    return text;
}
