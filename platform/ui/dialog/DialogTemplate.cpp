/*
 * Turns dialog template bytes into a DialogDescription and back, in both the classic and the
 * extended layout. The parser walks the bytes once with a Reader, which remembers its first failed
 * read and gives zeros from then on, so callers check ok() at a few points instead of after each
 * field. The writer appends the same fields in the same order through a Writer. The order of
 * fields is the format: a change on one side needs the matching change on the other, including the
 * alignment step before each item.
 */
#include "platform/ui/dialog/DialogTemplate.h"

#include "platform/ui/window/WindowStyles.h"

namespace platform::ui {

namespace {

constexpr DWORD kMaxItems = 0xFFFF;

class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) { }
    bool ok() const { return ok_; }
    size_t position() const { return pos_; }

    WORD word()
    {
        if (!need(2))
            return 0;
        const WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    DWORD dword()
    {
        // The low word is read in its own statement because the operands of | have no fixed
        // evaluation order. The bytes 78 56 34 12 give 0x5678, then 0x1234, so 0x12345678.
        const DWORD lo = word();
        return lo | (static_cast<DWORD>(word()) << 16);
    }
    short shortValue() { return static_cast<short>(word()); }
    // x, y, cx, cy as the templates give them.
    void box(short& x, short& y, short& cx, short& cy)
    {
        x = shortValue();
        y = shortValue();
        cx = shortValue();
        cy = shortValue();
    }
    BYTE byte()
    {
        if (!need(1))
            return 0;
        return data_[pos_++];
    }
    std::u16string text()
    {
        std::u16string out;
        // A failed read also returns 0, so the loop ends at the terminator or at the end of the
        // bytes. Only ok() tells the two apart.
        for (WORD ch = word(); ok_ && ch != 0; ch = word())
            out += static_cast<char16_t>(ch);
        return out;
    }
    NameOrOrdinal nameOrOrdinal()
    {
        NameOrOrdinal out;
        const WORD first = word();
        // Three forms share this field: 0xFFFF followed by an ordinal, a lone 0 for nothing, or a
        // text whose first character has already been read and must be put in front of the rest.
        if (first == 0xFFFF) {
            out.ordinal = word();
            return out;
        }
        if (first != 0) {
            out.name += static_cast<char16_t>(first);
            out.name += text();
        }
        return out;
    }
    void bytes(std::vector<BYTE>& out, size_t count)
    {
        if (!need(count))
            return;
        out.assign(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
    }
    void alignTo4()
    {
        // Alignment counts from the start of the template, not from the memory address: position
        // 21 becomes 24, and 24 stays.
        const size_t aligned = (pos_ + 3) & ~size_t(3);
        // The last item may end the template without padding.
        pos_ = aligned <= size_ ? aligned : size_;
    }

private:
    bool need(size_t count)
    {
        // pos_ never passes size_, so the subtraction cannot wrap. Testing pos_ + count instead
        // could overflow for a large count.
        if (!ok_ || count > size_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class Writer {
public:
    void word(WORD v)
    {
        out_.push_back(static_cast<BYTE>(v & 0xFF));
        out_.push_back(static_cast<BYTE>(v >> 8));
    }
    void dword(DWORD v)
    {
        word(static_cast<WORD>(v & 0xFFFF));
        word(static_cast<WORD>(v >> 16));
    }
    void byte(BYTE v) { out_.push_back(v); }
    void text(const std::u16string& s)
    {
        for (char16_t ch : s)
            word(ch);
        word(0);
    }
    void nameOrOrdinal(const NameOrOrdinal& n)
    {
        // Ordinal 0 means that there is none, so the name is written; an empty name becomes the
        // single 0 word that the reader takes as nothing.
        if (n.ordinal) {
            word(0xFFFF);
            word(n.ordinal);
        } else {
            text(n.name);
        }
    }
    void alignTo4()
    {
        while (out_.size() % 4)
            out_.push_back(0);
    }
    std::vector<BYTE>& bytes() { return out_; }

private:
    std::vector<BYTE> out_;
};

bool hasFont(DWORD style)
{
    return (style & DS_SETFONT) != 0;
}

// The two layouts differ here in three ways: the extended one starts with a help id, puts the
// extended style before the style, and stores the id as a dword instead of a word.
void readItem(Reader& r, bool extended, DialogItemDescription& item)
{
    r.alignTo4();
    if (extended) {
        item.helpId = r.dword();
        item.exStyle = r.dword();
        item.style = r.dword();
    } else {
        item.style = r.dword();
        item.exStyle = r.dword();
    }
    r.box(item.x, item.y, item.cx, item.cy);
    item.id = extended ? r.dword() : r.word();
    item.windowClass = r.nameOrOrdinal();
    item.title = r.nameOrOrdinal();
    const WORD extra = r.word();
    r.bytes(item.creationData, extra);
}

}  // namespace

std::u16string predefinedClassName(WORD ordinal)
{
    switch (ordinal) {
    case 0x80:
        return u"Button";
    case 0x81:
        return u"Edit";
    case 0x82:
        return u"Static";
    case 0x83:
        return u"ListBox";
    case 0x84:
        return u"ScrollBar";
    case 0x85:
        return u"ComboBox";
    default:
        return std::u16string();
    }
}

bool parseDialogTemplate(const BYTE* data, size_t size, DialogDescription& out)
{
    if (!data)
        return false;
    out = DialogDescription {};
    Reader r(data, size);
    WORD count = 0;
    // An extended template starts with the words 1 and 0xFFFF. In a classic one the same four
    // bytes are the style, which is why they are inspected before the reader consumes anything.
    if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
        out.extended = true;
        r.dword();
        out.helpId = r.dword();
        out.exStyle = r.dword();
        out.style = r.dword();
    } else {
        out.style = r.dword();
        out.exStyle = r.dword();
    }
    count = r.word();
    r.box(out.x, out.y, out.cx, out.cy);
    out.menu = r.nameOrOrdinal();
    out.windowClass = r.nameOrOrdinal();
    out.title = r.text();
    // The font fields exist only with this style bit. Reading them without it would take the first
    // item's bytes for a point size.
    if (hasFont(out.style)) {
        out.pointSize = r.word();
        if (out.extended) {
            out.weight = r.word();
            out.italic = r.byte();
            out.charset = r.byte();
        }
        out.typeface = r.text();
    }
    // One check covers the whole header, since a failed read makes the later ones fail too. It
    // comes before the subtraction and the resize that rely on the values read.
    if (!r.ok() || count > kMaxItems)
        return false;
    // Each item takes at least 18 bytes: a count beyond what is left is a damaged template.
    if (static_cast<size_t>(count) * 18 > size - r.position())
        return false;
    out.items.resize(count);
    for (auto& item : out.items) {
        readItem(r, out.extended, item);
        if (!r.ok())
            return false;
    }
    return true;
}

std::vector<BYTE> writeDialogTemplate(const DialogDescription& d)
{
    Writer w;
    if (d.extended) {
        w.word(1);
        w.word(0xFFFF);
        w.dword(d.helpId);
        w.dword(d.exStyle);
        w.dword(d.style);
    } else {
        w.dword(d.style);
        w.dword(d.exStyle);
    }
    w.word(static_cast<WORD>(d.items.size()));
    for (short v : {d.x, d.y, d.cx, d.cy})
        w.word(static_cast<WORD>(v));
    w.nameOrOrdinal(d.menu);
    w.nameOrOrdinal(d.windowClass);
    w.text(d.title);
    if (hasFont(d.style)) {
        w.word(d.pointSize);
        if (d.extended) {
            w.word(d.weight);
            w.byte(d.italic);
            w.byte(d.charset);
        }
        w.text(d.typeface);
    }
    // Padding goes before each item and not after it, so the template ends right behind the last
    // item's data.
    for (const auto& item : d.items) {
        w.alignTo4();
        if (d.extended) {
            w.dword(item.helpId);
            w.dword(item.exStyle);
            w.dword(item.style);
        } else {
            w.dword(item.style);
            w.dword(item.exStyle);
        }
        for (short v : {item.x, item.y, item.cx, item.cy})
            w.word(static_cast<WORD>(v));
        if (d.extended)
            w.dword(item.id);
        else
            w.word(static_cast<WORD>(item.id));
        w.nameOrOrdinal(item.windowClass);
        w.nameOrOrdinal(item.title);
        w.word(static_cast<WORD>(item.creationData.size()));
        w.bytes().insert(w.bytes().end(), item.creationData.begin(), item.creationData.end());
    }
    // bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.bytes());
}

}  // namespace platform::ui
