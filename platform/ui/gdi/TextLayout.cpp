// Line breaking and ellipses of DrawText.
#include "platform/ui/internal/TextLayout.h"

#include <algorithm>

namespace platform::ui {

namespace {

constexpr UINT kEllipses = DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS;
const std::u16string kDots = u"...";

// The line's end replaced by dots so that it fits; only dots (or fewer) when nothing else does.
std::u16string endEllipsis(const FontFace& face, std::u16string line, int width)
{
    if (face.width(line) <= width)
        return line;
    while (!line.empty() && face.width(line) + face.width(kDots) > width)
        line.pop_back();
    std::u16string out = line + kDots;
    while (out.size() > 1 && face.width(out) > width)
        out.pop_back();
    return out;
}

// Whole words are dropped from the end until the rest and the dots fit; a first word that does
// not fit on its own is cut between characters.
std::u16string wordEllipsis(const FontFace& face, std::u16string line, int width)
{
    if (face.width(line) <= width)
        return line;
    for (size_t end = line.find_last_of(u' '); end != std::u16string::npos && end > 0;
         end = line.find_last_of(u' ', end - 1)) {
        std::u16string kept = line.substr(0, end);
        while (!kept.empty() && kept.back() == u' ')
            kept.pop_back();
        if (!kept.empty() && face.width(kept) + face.width(kDots) <= width)
            return kept + kDots;
    }
    return endEllipsis(face, line.substr(0, line.find(u' ')), width);
}

// Characters in the middle give way to dots. The part after the last backslash is kept whole
// while it fits; without a backslash the start and the end are kept about evenly.
std::u16string pathEllipsis(const FontFace& face, const std::u16string& line, int width)
{
    if (face.width(line) <= width)
        return line;
    const size_t slash = line.find_last_of(u'\\');
    std::u16string head;
    std::u16string tail;
    if (slash != std::u16string::npos) {
        head = line.substr(0, slash);
        tail = line.substr(slash);
    } else {
        head = line.substr(0, (line.size() + 1) / 2);
        tail = line.substr(head.size());
    }
    const auto fits = [&] { return face.width(head) + face.width(kDots) + face.width(tail) <= width; };
    while (!fits() && (!head.empty() || !tail.empty())) {
        // Without a backslash the longer side gives way; with one, the folders go first.
        if (!head.empty() && (slash != std::u16string::npos || head.size() >= tail.size()))
            head.pop_back();
        else
            tail.erase(0, 1);
    }
    return head + kDots + tail;
}

std::u16string shortened(const FontFace& face, const std::u16string& line, int width, UINT format, bool last)
{
    if (format & DT_PATH_ELLIPSIS)
        return pathEllipsis(face, line, width);
    if (format & DT_WORD_ELLIPSIS)
        return wordEllipsis(face, line, width);
    // In wrapped text an end ellipsis marks only the end of the text; a line before it is clipped.
    return last || !(format & DT_WORDBREAK) ? endEllipsis(face, line, width) : line;
}

// Breaks a line at spaces. A word wider than the line is broken between characters, unless an
// ellipsis is asked for: the word then stays whole on its line, for the ellipsis to shorten.
std::vector<std::u16string> wrapLine(const FontFace& face, std::u16string_view line, int width, bool breakWords)
{
    std::vector<std::u16string> out;
    std::u16string current;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = i;
        while (end < line.size() && line[end] != u' ')
            ++end;
        const std::u16string word(line.substr(i, end - i));
        const std::u16string candidate = current.empty() ? word : current + u' ' + word;
        if (face.width(candidate) <= width || current.empty()) {
            current = candidate;
        } else {
            out.push_back(current);
            current = word;
        }
        while (breakWords && face.width(current) > width && current.size() > 1) {
            size_t fit = 1;
            while (fit < current.size() && face.width(std::u16string_view(current).substr(0, fit + 1)) <= width)
                ++fit;
            out.push_back(current.substr(0, fit));
            current.erase(0, fit);
        }
        i = end < line.size() ? end + 1 : end;
    }
    out.push_back(current);
    return out;
}

}  // namespace

std::vector<std::u16string> layoutTextLines(const FontFace& face, std::u16string text, int width, UINT format)
{
    std::vector<std::u16string> lines;
    if (format & DT_SINGLELINE) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                   text.end());
        lines.push_back(text);
    } else {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = text.size();
            std::u16string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == u'\r')
                line.pop_back();
            if (format & DT_WORDBREAK) {
                for (auto& piece : wrapLine(face, line, width, !(format & kEllipses)))
                    lines.push_back(piece);
            } else {
                lines.push_back(line);
            }
            start = end + 1;
        }
    }
    if (format & kEllipses) {
        for (size_t i = 0; i < lines.size(); ++i)
            lines[i] = shortened(face, lines[i], width, format, i + 1 == lines.size());
    }
    return lines;
}

}  // namespace platform::ui
