// Finds the translation of one installer language and makes it the process's translation table.
// Three sources, by language id: the translations carried in the payload ("TranslationMap" and
// "Translation_<id>"), language files downloaded earlier into the language folder, and newer
// translations announced by the update bulletin, which become download records. Short-lived:
// build it, load the map, merge the bulletin if wanted, load one language, drop it. Failures are
// silent and leave the installer untranslated or with what was found.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"

class LanguageDownloads;
class PayloadArchive;
class UpdateBulletin;

// The format version in language file names and the installer's compatibility version.
constexpr const char16_t* kTranslationFormatVersion = u"5.1";

// Where a language stands: only in the payload, announced newer by the bulletin, or kept as a
// file in the language folder.
enum class TranslationState { Payload = 0, Announced = 1, OnDisk = 2 };

// One record of "TranslationMap".
struct TranslationMapEntry {
    std::uint16_t languageId = 0;
    CString digest;  // up to the first zero unit
};

// "TranslationMap": a 32-bit little-endian entry count, then per entry a 16-bit language id, a
// 32-bit count of UTF-16 units and the units. Every count is checked against the bytes still
// there before anything is reserved for it. False when the bytes end before the last entry is
// complete; the complete entries read before stay in `entries`.
bool readTranslationMap(const std::vector<std::uint8_t>& bytes, std::vector<TranslationMapEntry>& entries);

// "lng_5.1_<id>_<digest>.lng": false unless the name has the prefix (case counts), the ".lng"
// end and at least one character before the "_" that follows the id. The id is the decimal value
// of that part cut to 16 bits; the digest is everything after that "_".
bool parseLanguageFileName(const CString& name, std::uint16_t& languageId, CString& digest);

// What the translations need of the controller.
struct TranslationSources {
    std::shared_ptr<HalInterface> hal;  // the input side
    PayloadArchive* archive = nullptr;  // not owned; may be null when no payload is open
    CString installFolder;              // the controller's install folder; languages live in its "lng"
    CString workFolder;                 // the controller's work folder
    // The controller's own translation files beside the program (the forced one, else the one of
    // the language); true when one of them became the current table.
    std::function<bool(std::uint16_t languageId)> applyProgramTranslation;
};

class InstallerTranslations {
public:
    // With `useBulletin` false the bulletin's languages are never considered. The language folder
    // is made (with its missing parents) only when a download is queued into it, and the folders
    // made so go again with the object when nothing stayed in them.
    InstallerTranslations(TranslationSources sources, bool useBulletin);
    virtual ~InstallerTranslations();
    InstallerTranslations(const InstallerTranslations&) = delete;
    InstallerTranslations& operator=(const InstallerTranslations&) = delete;

    // Fills the digests and states from the language folder, then from the payload's
    // "TranslationMap" for languages without a file. False when the map is missing, shorter
    // than its count or cut inside an entry (what was read stays).
    bool loadTranslationMap();
    // Marks the languages whose translation the bulletin announces with another digest, then
    // removes language files that are no longer wanted. Only for a bulletin of installer version
    // "5.1", and only digests of 40 hexadecimal digits are taken.
    void mergeBulletinLanguages(const UpdateBulletin& bulletin);
    // Replaces the list's records by one download per announced language whose file is missing;
    // the number of records.
    int queueLanguageDownloads(LanguageDownloads& downloads, const UpdateBulletin& bulletin);
    // Unloads the current table, then makes the language's translation current: a translation file
    // beside the program, else the language folder's file, else the payload's. English (1033) and
    // unknown languages stay untranslated. The table is read through "CurrentLang.lng" in the work
    // folder, which stays there only while it backs the current table. A translation that unpacks
    // to more than kMaxTranslationFileBytes is refused as it unpacks, like a damaged one.
    void loadLanguage(std::uint16_t languageId);

    const CString& getLanguageFolder() const { return languageFolder_; }
    // The digest and state known for the language; false when none is known.
    bool getLanguage(std::uint16_t languageId, CString& digest, TranslationState& state) const;
    CString makeLanguageFileName(std::uint16_t languageId, const CString& digest) const;

private:
    struct FolderFile {
        CString name;
        std::uint16_t languageId;
        CString digest;
    };

    std::vector<FolderFile> listLanguageFiles() const;
    void scanLanguageFolder();
    CString findLanguageFile(std::uint16_t languageId) const;
    void removeStaleLanguageFiles();
    void makeLanguageFolder();
    bool copyLanguageFile(const CString& target, std::uint16_t languageId) const;
    bool unpackLanguageFile(const CString& target, const CString& source) const;
    bool extractPayloadTranslation(const CString& target, std::uint16_t languageId) const;

    TranslationSources sources_;
    bool useBulletin_;
    CString languageFolder_;
    std::vector<CString> madeFolders_;  // the folders makeLanguageFolder made, innermost first
    std::map<std::uint16_t, CString> digests_;
    std::map<std::uint16_t, TranslationState> states_;
};
