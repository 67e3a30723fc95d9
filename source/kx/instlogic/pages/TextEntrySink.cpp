/*
 * Gathers the pieces of an entry as raw bytes and decodes them together at the end, because a
 * character may be split between two writes. decodeText chooses between UTF-16 and UTF-8. closed_
 * lets end decode only once and makes later writes fail.
 */
#include "source/kx/instlogic/pages/TextEntrySink.h"

#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/text/TextEncoding.h"

void decodeText(const std::vector<std::uint8_t>& bytes, CString& text)
{
    if (bytes.empty())
        return;
    const TextEncoding encoding = DetectTextEncoding(bytes.data(), bytes.size(), nullptr);
    const bool littleEndian = encoding == TEXT_ENCODING_UTF16_LE;
    if (bytes.size() > 1 && (littleEndian || encoding == TEXT_ENCODING_UTF16_BE)) {
        // The mark takes 2 bytes, so 7 bytes give (7 - 2) / 2 = 2 units. FF FE 41 00 gives the
        // single unit 0x41.
        std::u16string units((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i) {
            const std::uint8_t first = bytes[2 + 2 * i];
            const std::uint8_t second = bytes[3 + 2 * i];
            units[i] = static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
        }
        text = CString(std::move(units));
        return;
    }
    // A sequence cut off at the end is dropped; the text before it stands.
    decodeUtf8ToString(bytes, text);
}

TextEntrySink::~TextEntrySink() = default;

void TextEntrySink::begin(std::uint64_t) { }

bool TextEntrySink::write(DWORD count, const std::uint8_t* bytes)
{
    if (closed_)
        return false;
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    return true;
}

bool TextEntrySink::end()
{
    if (!closed_) {
        closed_ = true;
        decodeText(bytes_, target_);
    }
    return true;
}
