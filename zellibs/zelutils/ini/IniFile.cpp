// Ini files read and written as a whole: the strict line parser and the writer of a whole map.
#include "zellibs/zelutils/ini/IniFile.h"

#include <string>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/MappedFile.h"
#include "zellibs/zelutils/ini/IniLineReader.h"
#include "zellibs/zelutils/ini/IniLineWriter.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

bool isBlank(WCHAR c)
{
    return c == u' ' || c == u'\t';
}

bool isComment(WCHAR c)
{
    return c == u'#' || c == u'/' || c == u';';
}

// A key begins with a letter, a digit or "_". Letters beyond ASCII are those the device's case
// mapping knows.
bool isKeyStart(WCHAR c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')
        return true;
    return c >= 0x80 && (towlowerDevice(c) != c || towupperDevice(c) != c);
}

class IniParser {
public:
    IniParser(const CString& path, IniSectionMap& map) : path_(path), map_(map) { }

    bool parse(IniLineReader& reader)
    {
        CString line;
        while (!reader.atEnd()) {
            ++lineNumber_;
            if (!reader.readLine(line))
                return fail(u"text not valid in the file's code page");
            if (!parseLine(line))
                return false;
        }
        return true;
    }

private:
    bool parseLine(const CString& line)
    {
        const std::u16string& text = line.str();
        if (text.empty())
            return true;
        WCHAR first = text[0];
        if (isBlank(first)) {
            if (text.find_first_not_of(u" \t") != std::u16string::npos)
                return fail(u"indented text");
            section_.Empty();
            return true;
        }
        if (isComment(first))
            return true;
        if (first == u'[')
            return parseHeader(text);
        if (isKeyStart(first))
            return parseKey(text);
        return fail(u"line does not begin with a key, a section header or a comment");
    }

    bool parseHeader(const std::u16string& text)
    {
        size_t end = text.find_last_not_of(u" \t");
        if (end == 0 || text[end] != u']')
            return fail(u"section header without \"]\"");
        if (end == 1)
            return fail(u"empty section name");
        section_ = CString(text.substr(1, end - 1));
        map_.section(section_);
        return true;
    }

    bool parseKey(const std::u16string& text)
    {
        size_t equals = text.find(u'=');
        if (equals != std::u16string::npos) {
            lastKey_ = CString(text.substr(0, equals));
            haveLastKey_ = true;
            map_.setString(section_, lastKey_, CString(text.substr(equals + 1)));
            return true;
        }
        // A line without "=" continues the value of the key read last.
        if (!haveLastKey_)
            return fail(u"continuation line without a key before it");
        IniSection* section = map_.findSection(section_);
        CString* value = section ? section->find(lastKey_) : nullptr;
        if (value != nullptr)
            *value += CString(text);
        return true;
    }

    bool fail(const WCHAR* reason)
    {
        LogPrintf(u"Ini file %s, line %d: %s", path_.GetString(), lineNumber_, reason);
        DBGCHK("ini file syntax error");
        return false;
    }

    const CString& path_;
    IniSectionMap& map_;
    CString section_;
    CString lastKey_;
    bool haveLastKey_ = false;
    int lineNumber_ = 0;
};

// Characters that end a line or the text when the file is read back.
bool breaksLine(const CString& text)
{
    return text.str().find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos;
}

// Whether the file written from the map reads back as the same map: every name, key and value fits
// the line syntax and can be written in the format. A file is never replaced by one that cannot be
// written whole or would read back as something else.
bool writable(const IniSectionMap& map, TextFileFormat format, const WCHAR*& reason)
{
    std::string bytes;
    for (const auto& [name, section] : map.sections()) {
        if (breaksLine(name)) {
            reason = u"a section name holds a line break";
            return false;
        }
        if (!IniLineWriter::encode(format, name, bytes)) {
            reason = u"text that the format cannot hold";
            return false;
        }
        for (const auto& [key, value] : section.keys()) {
            if (key.IsEmpty() || !isKeyStart(key.str()[0]) || key.Find(u'=') >= 0 || breaksLine(key) ||
                breaksLine(value)) {
                reason = u"a key or value that would not be read back";
                return false;
            }
            if (!IniLineWriter::encode(format, key, bytes) || !IniLineWriter::encode(format, value, bytes)) {
                reason = u"text that the format cannot hold";
                return false;
            }
        }
    }
    // 8-bit text has no mark: a file whose first key (one outside any section) begins with the
    // code-page characters of a mark's bytes (EF BB BF, FF FE, FE FF, FB EE 28, ...) would be read
    // back as another encoding or lose those characters as a mark.
    const IniSection* loose = map.findSection(CString());
    if (format != TEXT_FILE_UTF16LE && format != TEXT_FILE_UTF8 && loose && !loose->empty()) {
        const auto& [key, value] = *loose->keys().begin();
        if (IniLineWriter::encode(format, key + u"=" + value + u"\r\n", bytes)) {
            size_t markLength = 0;
            TextFileFormat seen = classifyTextEncoding(bytes.data(), bytes.size(), &markLength);
            if (markLength > 0 || seen != TEXT_FILE_ANSI) {
                reason = u"8-bit text that begins like a byte-order mark";
                return false;
            }
        }
    }
    return true;
}

void writeKeys(IniLineWriter& writer, const IniSection& section)
{
    for (const auto& [key, value] : section.keys()) {
        if (!writer.write(key) || !writer.write(CString(u"=")) || !writer.writeLine(value))
            return;  // the writer skips everything after a failed write
    }
}

}  // namespace

bool loadIniFile(const CString& path, IniSectionMap& map, TextFileFormat* format)
{
    MappedFile file;
    if (!file.open(path, false, false, 0, 0)) {
        const DWORD error = GetLastError();
        // Most ini files are optional: an absent one is said as such, not as a failure.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            LogPrintf(u"Ini file %s is not there", path.GetString());
        else
            LogPrintf(u"Ini file %s: cannot be read (error %u)", path.GetString(), error);
        return false;
    }
    map.clear();
    const BYTE* bytes = file.data();
    size_t size = bytes ? file.size() : 0;
    size_t markLength = 0;
    TextFileFormat found = classifyTextEncoding(bytes, size, &markLength);
    if (found == TEXT_FILE_OTHER)
        found = TEXT_FILE_ANSI;
    if (markLength > size)
        markLength = size;
    IniLineReader reader = found == TEXT_FILE_UTF16LE
                                   ? IniLineReader::utf16(bytes + markLength, size - markLength)
                                   : IniLineReader::multiByte(bytes + markLength, size - markLength,
                                                              found == TEXT_FILE_UTF8 ? CP_UTF8 : CP_ACP);
    IniParser parser(path, map);
    if (!parser.parse(reader))
        return false;
    if (format)
        *format = found;
    return true;
}

namespace {

// The map's lines: keys outside any section first and without a header, so that they are read
// back where they were ("[]" would not be read back at all), then each section. After a failed
// write the writer skips the rest; close() reports it.
void writeMap(IniLineWriter& writer, const IniSectionMap& map)
{
    const IniSection* loose = map.findSection(CString());
    if (map.empty() || (map.sections().size() == 1 && loose && loose->empty())) {
        // Read back, this comment line gives an empty map again (an empty file could not be read).
        writer.write(CString(u"/ empty"));
        return;
    }
    if (loose && !loose->empty()) {
        writeKeys(writer, *loose);
        writer.writeLine(CString());
    }
    for (const auto& [name, section] : map.sections()) {
        if (name.IsEmpty())
            continue;
        writer.write(CString(u"["));
        writer.write(name);
        writer.writeLine(CString(u"]"));
        writeKeys(writer, section);
        writer.writeLine(CString());
    }
}

}  // namespace

bool saveIniFile(const CString& path, const IniSectionMap& map, TextFileFormat format)
{
    CString folder = getFolderPath(path);
    if (!folder.IsEmpty() && !createDirectories(folder)) {
        LogPrintf(u"Ini file %s: cannot create its folder", path.GetString());
        return false;
    }
    const WCHAR* reason = u"";
    if (!writable(map, format, reason)) {
        LogPrintf(u"Ini file %s (format %d): %s; the file is left as it was", path.GetString(),
                  static_cast<int>(format), reason);
        return false;
    }
    // The lines go to a file beside the target that takes its place once complete: a kill or a
    // full disk during the write leaves the old file whole.
    const CString written = path + u".new";
    IniLineWriter writer(format);
    if (!writer.open(written))
        return false;
    writeMap(writer, map);
    if (!writer.close()) {
        LogPrintf(u"Ini file %s: not written completely; the file is left as it was", path.GetString());
        DeleteFileW(written);
        return false;
    }
    return putWrittenFileInPlace(written, path);
}
