// Collects the bytes of one decoded entry and turns them into text when the entry ends: the
// licence text of the licence page comes this way out of its package.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/archive/EntrySink.h"

// Text from bytes: UTF-16 in the byte order of a leading byte-order mark (FF FE or FE FF, which
// is dropped; an odd last byte is ignored), else UTF-8 taken leniently. A UTF-8 byte-order mark
// stays in the text as U+FEFF. Empty bytes leave the text as it was.
void decodeText(const std::vector<std::uint8_t>& bytes, CString& text);

class TextEntrySink : public EntrySink {
public:
    // The text is not owned and must outlive the sink; it is set once, at the end.
    explicit TextEntrySink(CString& target) : target_(target) { }
    ~TextEntrySink() override;

    void begin(std::uint64_t size) override;
    // False once the entry has ended.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // Decodes what came into the text, the first time only; true.
    bool end() override;
    bool isOpen() const { return !closed_; }

private:
    CString& target_;
    std::vector<std::uint8_t> bytes_;
    bool closed_ = false;
};
