/*
 * Turns an unpacked description package into records in the caller's map, keyed by folder name.
 * The package's walk drives it: createFolder() makes a record, createFile() decides what the
 * coming bytes are, write() gathers them, and endFile() interprets them. Descriptions go through
 * an XML handler that fills the record made for the folder, and check scripts are decoded from
 * UTF-16. Since files refer to the current folder's record, the folder must come before its files.
 */
#include "source/kx/instlogic/actions/RedistInfoReader.h"

#include "source/kx/core/model/PlatformId.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// One "RedistInfo.xml": the record it describes must have come with its folder.
class DescriptionHandler : public XmlHandler {
public:
    explicit DescriptionHandler(RedistributableMap& records) : records_(records) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        if (xmlNameEquals(name, "Redistributable"))
            return startRecord(attributes);
        if (xmlNameEquals(name, "Dependency") || xmlNameEquals(name, "Supersede")) {
            // These elements count only inside an open Redistributable; outside one the document
            // is refused. Unknown elements are accepted and ignored.
            if (!current_)
                return false;
            if (xmlNameEquals(name, "Dependency"))
                current_->addDependency(text);
            else
                current_->addSupersede(text);
        }
        return true;
    }

    bool endElement(std::string_view name) override
    {
        if (!xmlNameEquals(name, "Redistributable"))
            return true;
        // A missing or empty FullName is noticed here and not at the start tag. Resetting the
        // pointer makes later Dependency or Supersede elements outside a record fail.
        const bool complete = current_ && !current_->getPrompt().IsEmpty();
        current_.reset();
        return complete;
    }

private:
    // The result points into the caller's attributes and is valid as long as they are; null means
    // that the attribute is absent.
    static const CString* find(std::span<const XmlAttribute> attributes, const char* name)
    {
        for (const XmlAttribute& attribute : attributes) {
            if (xmlNameEquals(attribute.name, name))
                return &attribute.value;
        }
        return nullptr;
    }

    bool startRecord(std::span<const XmlAttribute> attributes)
    {
        const CString* name = find(attributes, "Name");
        if (attributes.size() < 2 || !name || name->IsEmpty())
            return false;
        const auto found = records_.find(*name);
        if (found == records_.end())
            return false;
        // The pointer is shared with the map, so the setters below change the map's record
        // directly.
        current_ = found->second;
        current_->setName(*name);
        const CString* prompt = find(attributes, "FullName");
        current_->setPrompt(prompt ? *prompt : CString());
        const CString* shortName = find(attributes, "ShortName");
        current_->setShortName(shortName ? *shortName : CString());
        const CString* web = find(attributes, "IsWebInstaller");
        // Any value except "No", in whatever case, marks a web installer, even an empty one; a
        // missing attribute does not.
        current_->setWebInstaller(web && web->CompareNoCase(u"No") != 0);
        const CString* platforms = find(attributes, "TargetPlatforms");
        current_->setPlatformMask(platforms ? platformMaskFromNames(*platforms) : 0);
        return true;
    }

    RedistributableMap& records_;
    std::shared_ptr<Redistributable> current_;
};

}  // namespace

RedistInfoReader::~RedistInfoReader() = default;

bool RedistInfoReader::createFolder(const std::shared_ptr<FileList>& node, const CString&)
{
    // Folders are accepted without a record until "Redistributables" has been met; every folder
    // after it starts a record of its own.
    if (!begun_) {
        begun_ = node && node->getName() == CString(u"Redistributables");
        return true;
    }
    currentName_ = node ? node->getName() : CString();
    std::shared_ptr<Redistributable> record = Redistributable::create();
    record->setName(currentName_);
    // A second folder of the same name replaces the earlier record.
    records_[currentName_] = std::move(record);
    return true;
}

bool RedistInfoReader::createFile(const std::shared_ptr<FileComponent>& node, const CString&)
{
    // One file at a time: the one before must have been closed by endFile().
    if (open_ != OpenFile::None || !node)
        return false;
    if (node->getName() == CString(u"RedistInfo.xml"))
        open_ = OpenFile::Description;
    else if (node->getName().CompareNoCase(u"Check.lua") == 0)
        open_ = OpenFile::CheckScript;
    else
        return false;
    bytes_.clear();
    return true;
}

bool RedistInfoReader::write(DWORD count, const std::uint8_t* bytes)
{
    if (open_ == OpenFile::None)
        return false;
    // Content may come in several pieces, so it is gathered here and read as a whole in endFile().
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

bool RedistInfoReader::endFile()
{
    const OpenFile file = open_;
    // Cleared before anything can fail, so that the next createFile() is not refused because of
    // this file.
    open_ = OpenFile::None;
    if (file == OpenFile::Description)
        return readDescription();
    const auto found = records_.find(currentName_);
    // The record may be gone already if the folder's description was refused; its script is then
    // refused as well.
    if (file != OpenFile::CheckScript || currentName_.IsEmpty() || found == records_.end() || bytes_.size() < 2)
        return false;
    // Two bytes make one character, the low byte first: 0x41 0x00 becomes "A". An odd last byte is
    // dropped, so 5 bytes give 2 characters.
    std::u16string text(bytes_.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
    found->second->setCheckScript(CString(std::move(text)));
    return true;
}

// A description that is refused takes its record out of the map, so that no half-read
// redistributable is ever offered.
bool RedistInfoReader::readDescription()
{
    DescriptionHandler handler(records_);
    XmlReader reader;
    if (!bytes_.empty() && reader.setBuffer(bytes_.data(), bytes_.size()) && reader.parse(handler))
        return true;
    traceLog(CString(u"Redistributable description of ") + currentName_ + u" rejected");
    records_.erase(currentName_);
    return false;
}
