#include "source/kx/instlogic/controller/InstallerTranslations.h"

#include <map>
#include <utility>

#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/xml/XmlAttributeValues.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

constexpr size_t kDigestDigits = 40;

std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A digest that can stand in a file name: 40 hexadecimal digits and nothing else.
bool isDigestText(const CString& digest)
{
    if (static_cast<size_t>(digest.GetLength()) != kDigestDigits)
        return false;
    for (const char16_t unit : digest.str()) {
        const bool hex =
                (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F') || (unit >= u'a' && unit <= u'f');
        if (!hex)
            return false;
    }
    return true;
}

CString languageFilePrefix()
{
    return CString(u"lng_") + kTranslationFormatVersion + u"_";
}

// An unpacked translation table, written into its file as it is decoded. A table larger than the
// translation loader reads is refused where it crosses that size (or at once, when its stream
// records a larger size), which stops the decoding: a small stream that unpacks to gigabytes
// never fills the device or memory.
class TranslationFileSink final : public EntrySink {
public:
    // `source` names the translation in the log.
    TranslationFileSink(const std::shared_ptr<HalInterface>& hal, const CString& target, const CString& source)
        : hal_(hal), target_(target), source_(source), open_(file_.open(hal, target))
    {
    }

    void begin(std::uint64_t size) override
    {
        if (size != kEntrySizeUnknown && size > kMaxTranslationFileBytes)
            refuse();
    }
    bool write(DWORD count, const std::uint8_t* bytes) override
    {
        if (!open_ || failed_)
            return false;
        if (count > kMaxTranslationFileBytes - written_) {
            refuse();
            return false;
        }
        written_ += count;
        failed_ = !file_.write(count, bytes);
        return !failed_;
    }
    bool end() override { return open_ && !failed_; }

    // Closes the file; a table that did not arrive whole is deleted, so that no part of it is
    // ever loaded. True when it arrived whole.
    bool finish(bool decoded)
    {
        file_.end();
        const bool whole = decoded && end();
        if (!whole && open_)
            hal_->deleteFile(target_);
        return whole;
    }

private:
    void refuse()
    {
        if (!failed_)
            LogPrintf(u"Translation %s refused: it unpacks to more than %I64u bytes", source_.GetString(),
                      kMaxTranslationFileBytes);
        failed_ = true;
    }

    std::shared_ptr<HalInterface> hal_;
    CString target_;
    CString source_;
    FileEntrySink file_;
    bool open_;
    bool failed_ = false;
    std::uint64_t written_ = 0;
};

}  // namespace

bool readTranslationMap(const std::vector<std::uint8_t>& bytes, std::vector<TranslationMapEntry>& entries)
{
    entries.clear();
    if (bytes.size() < 4)
        return false;
    const std::uint8_t* p = bytes.data();
    size_t left = bytes.size() - 4;
    const std::uint32_t count = readLe32(p);
    p += 4;
    // Each entry takes at least six bytes: the count is never trusted for a reservation.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (left < 6)
            return false;
        TranslationMapEntry entry;
        entry.languageId = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        const std::uint64_t units = readLe32(p + 2);
        p += 6;
        left -= 6;
        if (units > left / 2)
            return false;
        std::u16string& digest = entry.digest.str();
        for (std::uint64_t u = 0; u < units; ++u) {
            const auto unit = static_cast<char16_t>(p[2 * u] | p[2 * u + 1] << 8);
            if (unit == 0)
                break;
            digest.push_back(unit);
        }
        p += 2 * units;
        left -= 2 * units;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool parseLanguageFileName(const CString& name, std::uint16_t& languageId, CString& digest)
{
    const std::u16string prefix = languageFilePrefix().str();
    const std::u16string suffix = u".lng";
    const std::u16string& text = name.str();
    if (text.size() < prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::u16string middle = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    const size_t split = middle.find(u'_');
    if (split == std::u16string::npos || split == 0)
        return false;
    languageId = static_cast<std::uint16_t>(xmlDecimal(CString(middle.substr(0, split))));
    digest = CString(middle.substr(split + 1));
    return true;
}

InstallerTranslations::InstallerTranslations(TranslationSources sources, bool useBulletin)
    : sources_(std::move(sources)), useBulletin_(useBulletin), languageFolder_(joinPath(sources_.installFolder, u"lng"))
{
}

// Made only for a file that goes into it: a run stopped before its end leaves no empty folder
// that no later run would know as its own.
void InstallerTranslations::makeLanguageFolder()
{
    std::vector<CString> prefixes;
    pathPrefixes(languageFolder_, prefixes);
    for (const CString& folder : prefixes)
        if (!sources_.hal->exists(folder, nullptr))
            madeFolders_.push_back(folder);
    createDirectoryRec(sources_.hal, languageFolder_);
}

InstallerTranslations::~InstallerTranslations()
{
    // A run that keeps no translation (a removal, a program not installed) leaves no folder.
    for (const CString& folder : madeFolders_)
        if (!sources_.hal->removeDirectory(folder))
            break;
}

bool InstallerTranslations::getLanguage(std::uint16_t languageId, CString& digest, TranslationState& state) const
{
    const auto found = states_.find(languageId);
    if (found == states_.end())
        return false;
    state = found->second;
    const auto known = digests_.find(languageId);
    digest = known == digests_.end() ? CString() : known->second;
    return true;
}

CString InstallerTranslations::makeLanguageFileName(std::uint16_t languageId, const CString& digest) const
{
    CString name;
    name.Format(u"lng_%s_%d_%s.lng", kTranslationFormatVersion, static_cast<int>(languageId), digest.GetString());
    return joinPath(languageFolder_, name);
}

std::vector<InstallerTranslations::FolderFile> InstallerTranslations::listLanguageFiles() const
{
    std::vector<FolderFile> files;
    std::shared_ptr<HalFindEnumerator> entry;
    if (!sources_.hal || !sources_.hal->findFirst(languageFolder_, entry))
        return files;
    do {
        FolderFile file;
        entry->getName(file.name);
        if (!entry->isDirectory() && parseLanguageFileName(file.name, file.languageId, file.digest))
            files.push_back(std::move(file));
    } while (entry->next());
    return files;
}

void InstallerTranslations::scanLanguageFolder()
{
    for (const FolderFile& file : listLanguageFiles()) {
        digests_[file.languageId] = file.digest;
        states_[file.languageId] = TranslationState::OnDisk;
    }
}

bool InstallerTranslations::loadTranslationMap()
{
    digests_.clear();
    states_.clear();
    scanLanguageFolder();
    std::vector<std::uint8_t> bytes;
    if (!sources_.archive || !sources_.archive->extractToBuffer(u"TranslationMap", bytes) || bytes.size() < 4)
        return false;
    std::vector<TranslationMapEntry> entries;
    const bool complete = readTranslationMap(bytes, entries);
    for (const TranslationMapEntry& entry : entries) {
        // A file on disk keeps its own digest.
        if (digests_.emplace(entry.languageId, entry.digest).second)
            states_[entry.languageId] = TranslationState::Payload;
    }
    return complete;
}

void InstallerTranslations::mergeBulletinLanguages(const UpdateBulletin& bulletin)
{
    if (!useBulletin_ || bulletin.getInstallerVersionText() != CString(kTranslationFormatVersion))
        return;
    for (int i = 0; i < bulletin.getInstallerLanguageCount(); ++i) {
        const std::shared_ptr<BulletinInstallerLanguage> language = bulletin.getInstallerLanguage(i);
        // The digest becomes part of a file name in the language folder: only a real digest may.
        if (!language || !isDigestText(language->digest))
            continue;
        const auto id = static_cast<std::uint16_t>(language->localeId);
        if (digests_[id] != language->digest) {
            digests_[id] = language->digest;
            states_[id] = TranslationState::Announced;
        }
    }
    removeStaleLanguageFiles();
}

void InstallerTranslations::removeStaleLanguageFiles()
{
    std::map<std::uint16_t, FolderFile> kept;
    for (const FolderFile& file : listLanguageFiles()) {
        const auto seen = kept.find(file.languageId);
        if (seen == kept.end()) {
            kept.emplace(file.languageId, file);
            continue;
        }
        const auto wanted = digests_.find(file.languageId);
        if (wanted == digests_.end() || file.digest != wanted->second) {
            sources_.hal->deleteFile(joinPath(languageFolder_, file.name));
        } else {
            sources_.hal->deleteFile(joinPath(languageFolder_, seen->second.name));
            seen->second = file;
        }
    }
}

int InstallerTranslations::queueLanguageDownloads(LanguageDownloads& downloads, const UpdateBulletin& bulletin)
{
    downloads.clear();
    for (const auto& [id, state] : states_) {
        if (state != TranslationState::Announced)
            continue;
        const CString& digest = digests_[id];
        const CString target = makeLanguageFileName(id, digest);
        if (sources_.hal->exists(target, nullptr))
            continue;
        const CString url = bulletin.getInstallerLanguageUrl(id);
        bool announced = false;
        for (int i = 0; i < bulletin.getInstallerLanguageCount() && !announced; ++i) {
            const std::shared_ptr<BulletinInstallerLanguage> language = bulletin.getInstallerLanguage(i);
            announced = language && language->localeId == id && !language->digest.IsEmpty();
        }
        if (announced && !url.IsEmpty())
            downloads.add(target, id, digest, url);
    }
    if (downloads.getCount() > 0)
        makeLanguageFolder();
    return downloads.getCount();
}

CString InstallerTranslations::findLanguageFile(std::uint16_t languageId) const
{
    for (const FolderFile& file : listLanguageFiles()) {
        if (file.languageId == languageId)
            return joinPath(languageFolder_, file.name);
    }
    return CString();
}

bool InstallerTranslations::unpackLanguageFile(const CString& target, const CString& source) const
{
    // The stored file is decoded as it is read, never held whole.
    HalFile stored;
    std::uint64_t size = 0;
    if (!stored.openForRead(sources_.hal, source) || !stored.getSize64(size))
        return false;
    TranslationFileSink table(sources_.hal, target, source);
    return table.finish(decodeLzmaEntry(*sources_.hal, stored.handle(), size, table));
}

bool InstallerTranslations::copyLanguageFile(const CString& target, std::uint16_t languageId) const
{
    const auto digest = digests_.find(languageId);
    return digest != digests_.end() && unpackLanguageFile(target, makeLanguageFileName(languageId, digest->second));
}

bool InstallerTranslations::extractPayloadTranslation(const CString& target, std::uint16_t languageId) const
{
    CString name;
    name.Format(u"Translation_%d", static_cast<int>(languageId));
    // Without such an entry nothing is written, and the language stays untranslated.
    if (!sources_.archive || sources_.archive->findEntry(name) < 0)
        return true;
    TranslationFileSink table(sources_.hal, target, name);
    return table.finish(sources_.archive->extractEntry(name, table));
}

void InstallerTranslations::loadLanguage(std::uint16_t languageId)
{
    unloadXlateTable();
    if (!sources_.hal)
        return;
    // The current table keeps its file mapped: only now that it is gone can the file go, and a
    // file left from before must never pass for this language's translation.
    const CString target = joinPath(sources_.workFolder, u"CurrentLang.lng");
    sources_.hal->deleteFile(target);
    if (sources_.applyProgramTranslation && sources_.applyProgramTranslation(languageId))
        return;
    if (languageId == 1033)
        return;
    const auto state = states_.find(languageId);
    if (state == states_.end())
        return;
    bool written = false;
    if (state->second != TranslationState::Payload) {
        written = copyLanguageFile(target, languageId);
        if (!written) {
            const CString other = findLanguageFile(languageId);
            written = !other.IsEmpty() && unpackLanguageFile(target, other);
        }
    }
    if (!written)
        written = extractPayloadTranslation(target, languageId);
    if (written)
        loadXlateTable(target);
    // Fails while the table maps the file; the next load removes it.
    sources_.hal->deleteFile(target);
}
