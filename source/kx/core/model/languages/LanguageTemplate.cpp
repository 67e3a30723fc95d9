/*
 * Reads a language id out of a file name by walking it alongside a pattern, cuts patterns into
 * root, folder and file, and converts install modes to and from their names. The matcher relies on
 * the helpers above it, which find the file-name part and recognise culture names. The other
 * functions keep no state and can be called in any order.
 */
#include "source/kx/core/model/languages/LanguageTemplate.h"

#include <algorithm>

#include "source_vk/vkutils/CultureTable.h"

namespace {

constexpr const WCHAR* kInstallModes[] = {u"SelLanguageOnly", u"UserSelectOthers", u"InstallAll"};

CString fileNamePart(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so the maximum is the later of the two. With
    // neither, Mid(0) keeps the whole text.
    const int separator = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    return path.Mid(separator + 1);
}

int firstSeparator(const CString& text)
{
    const int back = text.Find(u'\\');
    const int slash = text.Find(u'/');
    // A plain minimum would pick the -1 of an absent separator, so it is taken only when both
    // occur.
    return back < 0 ? slash : (slash < 0 ? back : std::min(back, slash));
}

// The culture whose name stands at `position` (without regard to case); its id and length.
bool cultureAt(const CString& text, int position, std::uint16_t& languageId, int& length)
{
    // The first row whose name stands at the position wins, so table order decides when one name
    // begins another. A null entry ends the table.
    for (unsigned i = 0; const CultureEntry* entry = getCultureEntry(i); ++i) {
        const CString name(entry->cultureName);
        if (text.Mid(position, name.GetLength()).CompareNoCase(name) == 0) {
            languageId = static_cast<std::uint16_t>(entry->lcid);
            length = name.GetLength();
            return true;
        }
    }
    return false;
}

bool isDigit(WCHAR ch)
{
    return ch >= u'0' && ch <= u'9';
}

}  // namespace

LanguageTemplate::~LanguageTemplate() = default;

bool LanguageTemplate::matchFileName(const CString& path, std::uint16_t& languageId) const
{
    const CString text = fileNamePart(path);
    const CString pattern = fileNamePart(pattern_);
    // A mismatch after a directive leaves the id already read in place, so use it only when the
    // result is true.
    languageId = 0;
    int t = 0;
    int p = 0;
    while (p < pattern.GetLength() && t < text.GetLength()) {
        const WCHAR ch = pattern[p];
        if (ch == u'%') {
            if (p + 1 >= pattern.GetLength())
                return false;
            const WCHAR directive = pattern[p + 1];
            p += 2;
            if (directive == u'5') {
                int length = 0;
                if (!cultureAt(text, t, languageId, length))
                    return false;
                t += length;
            } else if (directive == u'd' || directive == u'D') {
                std::uint16_t number = 0;
                // For "1031" the number grows 1, 10, 103, 1031, and the loop stops at the first
                // character that is no digit.
                for (; t < text.GetLength() && isDigit(text[t]); ++t)
                    number = static_cast<std::uint16_t>(number * 10 + (text[t] - u'0'));
                languageId = number;
            } else
                return false;
        } else if (ch == u'*') {
            ++p;
            if (p >= pattern.GetLength())
                t = text.GetLength();
            else {
                // The pattern stays on the character after "*", so the next round compares it with
                // the place found. For "*.lng" and "app.lng" the text jumps to index 3.
                const int next = text.Find(pattern[p], t);
                t = next < 0 ? text.GetLength() : next;
            }
        } else {
            if (CString(ch).CompareNoCase(CString(text[t])) != 0)
                return false;
            ++p;
            ++t;
        }
    }
    return p == pattern.GetLength() && t == text.GetLength();
}

void splitPathTemplate(const LanguageTemplate& languageTemplate, CString& root, CString& folder, CString& file)
{
    const CString& pattern = languageTemplate.getPattern();
    folder.Empty();
    file.Empty();
    if (pattern.IsEmpty()) {
        root = u"<TARGETDIR>";
        return;
    }
    // "<TARGETDIR>\Lang\%5.txt" splits at index 11 into "<TARGETDIR>", then "Lang" and "%5.txt".
    const int first = firstSeparator(pattern);
    if (first < 0) {
        root = pattern;
        return;
    }
    root = pattern.Left(first);
    const CString rest = pattern.Mid(first + 1);
    const int last = std::max(rest.ReverseFind(u'\\'), rest.ReverseFind(u'/'));
    if (last < 0) {
        file = rest;
        return;
    }
    folder = rest.Left(last);
    file = rest.Mid(last + 1);
}

CString installModeName(int mode)
{
    return mode >= 0 && mode < static_cast<int>(std::size(kInstallModes)) ? CString(kInstallModes[mode]) : CString();
}

int installModeFromName(const CString& name)
{
    for (int mode = 0; mode < static_cast<int>(std::size(kInstallModes)); ++mode) {
        if (name.CompareNoCase(kInstallModes[mode]) == 0)
            return mode;
    }
    return LANGUAGE_INSTALL_SELECTED_ONLY;
}
