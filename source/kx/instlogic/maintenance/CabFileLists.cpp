/*
 * Collects file paths from what a CAB installer left on the device. Both readers load the whole
 * file through one size-checked helper, then either search UTF-16 text for fixed delimiters or let
 * an XML handler pick paths out of nested elements. Failures are not reported to the caller: the
 * list just stays empty or keeps what was found up to then.
 */
#include "source/kx/instlogic/maintenance/CabFileLists.h"

#include <string>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

bool isAbsoluteDevicePath(const CString& path)
{
    return !path.IsEmpty() && (path[0] == u'\\' || path[0] == u'/');
}

// Little-endian UTF-16 units of the bytes; an odd last byte is dropped.
std::u16string utf16Units(const std::vector<std::uint8_t>& bytes)
{
    // Halving rounds down, so 5 bytes make 2 units. The low byte comes first: 0x41, 0x00 becomes
    // 0x0041.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return text;
}

bool readListFile(const std::shared_ptr<HalInterface>& hal, const CString& path, std::vector<std::uint8_t>& bytes)
{
    std::uint64_t size = 0;
    if (!hal->getFileSize(path, size))
        return false;
    // The size is tested before reading, so an oversized file never takes up memory.
    if (size > kMaxCabListFileBytes) {
        LogPrintf(u"%s: %I64u bytes, too large for a file list; not read", path.GetString(), size);
        return false;
    }
    return readWholeFile(hal, bytes, path);
}

class ProvisioningHandler : public XmlHandler {
public:
    explicit ProvisioningHandler(std::vector<CString>& files) : files_(files) { }

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString&) override
    {
        if (!xmlNameEquals(name, "characteristic"))
            return true;
        // Counts each characteristic opened inside a FileOperation, whether or not it is listed,
        // so that the matching end tags bring the depth back to 0 exactly when the FileOperation
        // closes.
        if (depth_ > 0)
            ++depth_;
        CString type;
        bool translated = false;
        for (const XmlAttribute& attribute : attributes) {
            if (xmlNameEquals(attribute.name, "type"))
                type = attribute.value;
            else if (xmlNameEquals(attribute.name, "translation"))
                translated = true;
        }
        if (type.CompareNoCase(u"FileOperation") == 0) {
            if (depth_ > 0)
                return false;  // one inside another: the document is not read further
            depth_ = 1;
        } else if (depth_ > 0 && translated && type.CompareNoCase(u"Delete") != 0 && isAbsoluteDevicePath(type)) {
            files_.push_back(type);
        }
        return true;
    }
    bool endElement(std::string_view name) override
    {
        if (xmlNameEquals(name, "characteristic") && depth_ > 0)
            --depth_;
        return true;
    }

private:
    std::vector<CString>& files_;
    int depth_ = 0;
};

}  // namespace

std::vector<CString> readUnloadFileList(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    std::vector<CString> files;
    std::vector<std::uint8_t> bytes;
    if (!readListFile(hal, path, bytes))
        return files;
    const std::u16string text = utf16Units(bytes);
    constexpr std::u16string_view kEntryStart = u"0\n ";
    constexpr std::u16string_view kNameStart = u"\n ";
    // For "0", line feed, blank, "\Windows", line feed, blank, "a.dll", line feed, the folder
    // spans 3 to 11 and the name 13 to 18; the search goes on at 19 and "\Windows" is joined with
    // "a.dll".
    for (std::size_t pos = 0;;) {
        const std::size_t entry = text.find(kEntryStart, pos);
        if (entry == std::u16string::npos)
            break;
        const std::size_t folderStart = entry + kEntryStart.size();
        const std::size_t folderEnd = text.find(kNameStart, folderStart);
        if (folderEnd == std::u16string::npos)
            break;
        const std::size_t nameStart = folderEnd + kNameStart.size();
        const std::size_t nameEnd = text.find(u'\n', nameStart);
        if (nameEnd == std::u16string::npos || nameEnd == nameStart)
            break;
        const CString folder(text.substr(folderStart, folderEnd - folderStart));
        const CString name(text.substr(nameStart, nameEnd - nameStart));
        // An entry with a relative folder is skipped, yet the search moves on behind it, so later
        // entries are still found.
        if (!folder.IsEmpty() && isAbsoluteDevicePath(folder))
            files.push_back(joinPath(folder, name));
        pos = nameEnd + 1;
    }
    return files;
}

void readProvisioningFileList(const std::shared_ptr<HalInterface>& hal, const CString& path,
                              std::vector<CString>& files)
{
    std::vector<std::uint8_t> bytes;
    if (!readListFile(hal, path, bytes))
        return;
    std::string utf8;
    // ASCII text in UTF-16LE has 0 as its second byte: "<" is 0x3C, 0x00. The size test keeps a
    // file of one byte or none from being read past its end.
    if (bytes.size() >= 2 && bytes[1] == 0)
        utf8 = toUtf8(CString(utf16Units(bytes)));
    else
        utf8.assign(bytes.begin(), bytes.end());
    XmlReader reader;
    ProvisioningHandler handler(files);
    if (reader.setBuffer(utf8.data(), utf8.size()))
        reader.parse(handler);  // what was read before a damage stays listed
}
